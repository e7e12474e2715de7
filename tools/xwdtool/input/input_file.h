// An input as the tool holds it: opened once, by the tool. A regular file is
// read where it is; a stream (standard input, a FIFO, a pipe, a terminal) is
// first copied into a private file (private_file.h) and read from there.
// Everything that reads it afterwards (fltInfo, the header description,
// fltLoad, the PNG and PNM readers) opens openPath, /proc/self/fd/N, which
// reaches the very file the tool opened, not whatever the name means now.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "image_kind.h"
#include "picture_names.h"
#include "private_file.h"
#include "run_context.h"
#include "status_names.h"

namespace xwdtool {

struct InputFile {
  std::string name;      // as given; "-" is standard input
  std::string shown;     // for messages: "standard input", or the name escaped
  int fd = -1;           // the file, or its spool
  std::string openPath;  // what readers open: /proc/self/fd/N, else the name
  PrivateFile spool;     // the copy of a stream
  uint64_t size = 0;     // bytes, of the file or its spool
  dev_t device = 0;      // of the file given (a stream's own), to tell
  ino_t inode = 0;       //   whether an output would replace it
  int error = 0;         // errno of a failed open or read
};

// What a run needs to know of an input before its turn: which file it is
// and the kind its first bytes show. A stream's first bytes cannot be put
// back: they are kept in `head` for the copy made when its turn comes.
struct InputGlance {
  dev_t device = 0;
  ino_t inode = 0;
  ImageKind kind = ImageKind::unknown;
  std::string head;  // bytes already read from a stream
  // A FIFO or other stream given by name, kept open: opened a second time it
  // would wait for a writer that has gone. -1 for a file and standard input.
  int streamFd = -1;
};

// Opens name, reads its first bytes and closes it again, so that a run of
// many files holds none of them before its turn (a stream given by name stays
// open in streamFd). Fails as inputOpen does.
Status inputGlance(const std::string& name, InputGlance* glance, int* error, std::string* message);
// Opens name ("-": standard input), or takes streamFd, inputGlance's open
// stream, and spools it when it is a stream, after `head`, what inputGlance
// read of it. On failure *message says why, with
// the system's reason, as "NAME: cannot open: No such file or directory",
// and input holds only its name, shown name and error.
Status inputOpen(RunContext* context, const std::string& name, InputFile* input,
                 std::string* message, const std::string& head = "", int streamFd = -1);
// Releases the descriptor and the spool.
Status inputClose(RunContext* context, InputFile* input);
// The kind its first bytes show.
Status inputKind(const InputFile& input, ImageKind* kind);

}  // namespace xwdtool

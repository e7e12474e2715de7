// XWD to PPM or PAM written as the rows are decoded, with no image of the
// whole file. The rows are gathered into chunks of a few MiB that a writer
// thread writes while the next ones fill, so that the decode and the file
// system's own work (page cache, the copy into it) overlap instead of
// taking turns; at most pnmChunkCount chunks exist, whatever the image. The
// output is made once the header has passed (safe_output.h), as the
// whole-image way makes it after reading, and the bytes are the ones
// writePnm writes.
//
//   PnmStream stream;  // context, output, kind set
//   status = decodeXwdRows(module, path, startPnmStream, writePnmRow, &stream);
//   status = endPnmStream(&stream, status);
//   then safeOutputCommit, or safeOutputAbandon when stream.begun.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "picture_names.h"
#include "pnm_io.h"
#include "run_context.h"
#include "safe_output.h"
#include "status_names.h"

namespace xwdtool {

// Large enough that handing one over costs nothing beside its bytes, small
// enough that the fresh pages of a few stay cheap: 1 and 2 MiB wrote a
// 48 MiB PPM a fifth faster than 4 MiB (measured on the machine of
// docs/performance.md).
constexpr size_t pnmChunkBytes = size_t(2) << 20;
// The most one write call takes. Larger writes let the page cache make its
// pages as 2 MiB folios, which on a virtual machine that hands freed memory
// back to its host cost ten times as much to make (48 MiB into ext4 in 120
// to 145 ms against 10 to 12 ms for writes of 1 MiB and less).
constexpr size_t pnmWriteBytes = size_t(512) << 10;
// One filling, one being written, one ready: neither side waits on a single
// write or a single row.
constexpr uint32_t pnmChunkCount = 3;

struct PnmChunk {
  std::unique_ptr<uint8_t[]> bytes;
  size_t capacity = 0;
  size_t used = 0;
  uint64_t offset = 0;  // where bytes[0] goes in the file
};

// What the decoding thread and the writer thread share, under lock.
struct PnmWriter {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<PnmChunk> full;    // to write, in order
  std::vector<PnmChunk> spare;  // written, to fill again
  bool ending = false;          // no more chunks come
  bool failed = false;          // a write failed; later chunks are dropped
  int error = 0;                // errno of the first write that failed
  uint64_t position = 0;        // the writer's: bytes written to a stream that cannot seek
  std::thread thread;           // not joinable: chunks are written on the decoding thread
};

struct PnmStream {
  RunContext* context = nullptr;
  const std::string* output = nullptr;
  PnmKind kind = PnmKind::ppm;
  size_t chunkBytes = pnmChunkBytes;  // at least 1
  SafeOutput safe;
  int fd = -1;                  // the output, opened at writePath
  bool seekable = false;        // else bytes go out in order only (a pipe)
  bool writebackEarly = false;  // a file flushed at commit: its writeback started per chunk
  bool begun = false;           // the temporary file exists
  bool createFailed = false;    // the output could not be made
  bool writeFailed = false;     // or written
  uint64_t headerBytes = 0;
  uint64_t rowBytes = 0;
  uint64_t fileBytes = 0;  // header and rows; UINT64_MAX where that does not fit
  uint32_t next = 0;       // the row that follows the last one given
  uint32_t chunksMade = 0;
  PnmChunk filling;
  PnmWriter writer;
};

// XwdRowsStart: makes the output, starts the writer and puts the header in
// the first chunk. context is the PnmStream.
Status startPnmStream(void* context, uint32_t width, uint32_t height);
// XwdPictureRowSink: one row of width RGB triplets. Rows come in order; one
// out of order goes to its own place (on a stream that cannot seek, it
// fails). statusWriteFailed once a write has failed.
Status writePnmRow(void* context, uint32_t rowIndex, const uint8_t* rgb);
// After the decode, whatever its status: with statusOk writes what is left
// and waits for it, else drops it. Ends the writer and closes the output's
// descriptor (it must be closed before a stream's commit or abandon). The
// status of the whole: status, or statusWriteFailed (writeFailed set).
Status endPnmStream(PnmStream* stream, Status status);

}  // namespace xwdtool

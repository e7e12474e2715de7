// One conversion of `xwdtool convert`: read any image the tool knows, write
// the kind asked for, safely (safe_output.h).
#pragma once

#include <string>
#include <vector>

#include "image_kind.h"
#include "input_file.h"
#include "picture_names.h"
#include "png_idat.h"
#include "run_context.h"
#include "status_names.h"
#include "xwdhost/module_loader.h"

namespace xwdtool {

struct ConvertOptions {
  int32_t version = 7;       // of XWD output: 7 or 6
  int32_t bitsPerPixel = 0;  // of XWD output; 0: defaultXwdDepth
  bool dither = false;
  int32_t compression = pngLevelDefault;  // of PNG output: zlib's level, 0 to 9
  uint32_t threads = 0;                   // each conversion's PNG threads; 0: one a usable core
};

// The kind an output gets when neither its name nor the options tell:
// images become XWD files and XWD files become PNG.
ImageKind defaultOutputKind(ImageKind inputKind);

// Reads the open input and writes `output` ("-": standard output) as `kind`.
// On failure `message` is one line naming the file at fault with the reason;
// lines in `warnings` tell what succeeded but lost something or may surprise
// (each names its file); *outputError gets the errno of a failed write of
// the output (EPIPE: its reader went away). The input stays open.
Status convertFile(RunContext* context, const XwdModule& module, const InputFile& input,
                   const std::string& output, ImageKind kind, const ConvertOptions& options,
                   std::string* message, std::vector<std::string>* warnings, int* outputError);

}  // namespace xwdtool

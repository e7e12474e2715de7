// One conversion of `xwdtool convert`: read any image the tool knows, write
// the kind OUT's extension (or the format asked for) names, safely.
#pragma once

#include <string>
#include <vector>

#include "png_idat.h"
#include "status_names.h"
#include "xwdhost/module_loader.h"

namespace xwdtool {

enum class ImageKind { unknown, xwd, png, pam, ppm, pgm, pbm };

// By extension, ignoring case: xwd, png, pam, ppm, pnm (as ppm), pgm, pbm.
ImageKind kindFromName(const std::string& name);
// "png" for ImageKind::png; "" for unknown.
const char* kindExtension(ImageKind kind);

struct ConvertOptions {
  int32_t version = 7;       // of XWD output: 7 or 6
  int32_t bitsPerPixel = 0;  // of XWD output; 0: defaultXwdDepth
  bool dither = false;
  int32_t compression = pngLevelDefault;      // of PNG output: zlib's level, 0 to 9
  ImageKind outputKind = ImageKind::unknown;  // unknown: by OUT's extension
};

// The kind an output gets when neither OUT's name nor the options tell:
// images become XWD files and XWD files become PNG.
ImageKind defaultOutputKind(const std::string& input);

// Reads `input` ("-": standard input) and writes `output` ("-": standard
// output). On failure `message` is one line naming the file at fault; lines
// in `warnings` tell what succeeded but may surprise (each names its file).
Status convertFile(const XwdModule& module, const std::string& input, const std::string& output,
                   const ConvertOptions& options, std::string* message,
                   std::vector<std::string>* warnings);

}  // namespace xwdtool

// PNG files: any PNG libpng reads, as 8-bit RGB; written as grey, palette or
// RGB, whichever holds the image exactly in the least room, deflated on
// several threads (png_idat.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "picture_names.h"
#include "png_idat.h"
#include "rgb_image.h"
#include "status_names.h"
#include "xwd_read.h"

namespace xwdtool {

bool looksLikePng(const unsigned char* bytes, size_t count);

// Alpha is composited onto black (alpha_composite.h); *composited, when
// given, counts the pixels that were not opaque. statusBadImageData with
// libpng's words in detail (which may be null); statusImageTooLarge, and
// statusTruncated for a file too short for its rows, before any allocation.
Status readPng(const char* path, RgbImage* image, std::string* detail,
               uint64_t* composited = nullptr);
// statusWriteFailed when the file refuses the data, statusNoMemory. A title
// (an XWD file's window name) is kept as the file's Title text.
Status writePng(std::FILE* file, const RgbImage& image, std::string* detail,
                const PngDeflateOptions& options = PngDeflateOptions{},
                const std::string& title = "");

// An image of byte values with each value's colour, written as writePng
// writes the image those colours make (a palette or grey), byte for byte.
Status writePngValues(std::FILE* file, const XwdValueImage& image, std::string* detail,
                      const PngDeflateOptions& options = PngDeflateOptions{},
                      const std::string& title = "");

}  // namespace xwdtool

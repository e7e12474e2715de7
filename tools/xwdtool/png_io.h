// PNG files through libpng: any PNG it reads, as 8-bit RGB; written as grey,
// palette or RGB, whichever holds the image exactly in the least room.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "rgb_image.h"
#include "status_names.h"

namespace xwdtool {

bool looksLikePng(const unsigned char* bytes, size_t count);

// Alpha is composited onto black (alpha_composite.h); *composited, when
// given, counts the pixels that were not opaque. statusBadImageData with
// libpng's words in detail (which may be null); statusImageTooLarge, and
// statusTruncated for a file too short for its rows, before any allocation.
Status readPng(const char* path, RgbImage* image, std::string* detail,
               uint64_t* composited = nullptr);
Status writePng(std::FILE* file, const RgbImage& image, std::string* detail);

}  // namespace xwdtool

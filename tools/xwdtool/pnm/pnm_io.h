// Netpbm files: P1 to P6 and P7 (PAM) read as 8-bit RGB; PPM, PGM, PBM and
// PAM written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "picture_names.h"
#include "rgb_image.h"
#include "status_names.h"

namespace xwdtool {

enum class PnmKind { pbm, pgm, ppm, pam };

bool looksLikePnm(const unsigned char* bytes, size_t count);

// Samples are scaled from the file's maximum to 0-255; PAM alpha is
// composited onto black (alpha_composite.h), *composited (when given)
// counting the pixels that were not opaque. statusBadImageData with a reason
// in detail (may be null), statusTruncated; statusImageTooLarge, and
// statusTruncated for a file too short for its image, before any allocation.
Status readPnm(const char* path, RgbImage* image, std::string* detail,
               uint64_t* composited = nullptr);

// PGM takes the luma of a colour pixel, PBM its luma below one half as black.
Status writePnm(std::FILE* file, const RgbImage& image, PnmKind kind);
// writePnm's header alone, for rows written after it as they come.
Status writePnmHeader(std::FILE* file, uint32_t width, uint32_t height, PnmKind kind);
// The same header as text.
Status pnmHeaderText(uint32_t width, uint32_t height, PnmKind kind, std::string* text);

}  // namespace xwdtool

// Sizes the tool refuses before it allocates anything: no real screen dump or
// picture comes near them, and a hostile header cannot make the tool take
// gigabytes for a file of a few bytes.
#pragma once

#include <cstdint>

#include "status_names.h"

namespace xwdpicture {

constexpr uint64_t maxImageSide = 65535;
constexpr uint64_t maxImagePixels = uint64_t{1} << 27;  // 128 Mi pixels, 384 MiB of RGB

// statusOk; statusBadImageData for an empty image, statusImageTooLarge for an
// absurd one.
inline Status checkImageSize(uint64_t width, uint64_t height) {
  if (width < 1 || height < 1)
    return statusBadImageData;
  if (width > maxImageSide || height > maxImageSide || width * height > maxImagePixels)
    return statusImageTooLarge;
  return statusOk;
}

}  // namespace xwdpicture

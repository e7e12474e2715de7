#include "rgb_image.h"

#include "fresh_bytes.h"

namespace xwdpicture {

Status makeRgbImage(uint32_t width, uint32_t height, RgbImage* image) {
  if (image == nullptr)
    return statusNullArgument;
  const uint64_t bytes = uint64_t(width) * height * 3;
  if (bytes > SIZE_MAX / 2)
    return statusNoMemory;
  RgbImage made;
  made.width = width;
  made.height = height;
  const Status status = freshBytes(size_t(bytes), &made.rgb);
  if (status == statusOk)
    *image = std::move(made);
  return status;
}

}  // namespace xwdpicture

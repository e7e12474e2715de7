#include "xwd_write.h"

namespace xwdtool {

XwdPictureRgbImage pictureImage(const RgbImage& image) {
  return XwdPictureRgbImage{image.width, image.height, uint64_t(image.width) * 3, image.rgb.data()};
}

Status encodeXwd(const XwdModule& module, const RgbImage& image, const char* path,
                 const EncodeOptions& options, std::string* problem) {
  const XwdPictureRgbImage picture = pictureImage(image);
  const XwdPictureSaveOptions save{options.formatCode, options.bitsPerPixel,
                                   options.dither ? 1 : 0};
  XwdPictureError error{};
  const Status status = xwdPictureSaveRgb(&module, &picture, path, &save, nullptr, nullptr, &error);
  if (status != statusOk && problem != nullptr)
    *problem = error.message;
  return status;
}

int32_t defaultXwdDepth(const RgbImage& image, int32_t formatCode) {
  const XwdPictureRgbImage picture = pictureImage(image);
  int32_t bits = 0;
  if (xwdPictureDefaultDepth(&picture, formatCode, &bits) != statusOk)
    return formatCode == formatX11Dump ? 32 : 8;
  return bits;
}

std::string xwdColourLoss(const RgbImage& image, int32_t bitsPerPixel, bool dither) {
  const XwdPictureRgbImage picture = pictureImage(image);
  uint32_t losses = 0;
  char text[XWD_PICTURE_MESSAGE_BYTES] = {};
  xwdPictureColourLoss(&picture, bitsPerPixel, dither ? 1 : 0, &losses, text, sizeof text);
  return text;
}

}  // namespace xwdtool

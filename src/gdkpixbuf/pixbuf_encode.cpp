#include "pixbuf_encode.h"

#include <new>

#include "image_limits.h"
#include "status_names.h"
#include "xwd_encode.h"

namespace xwdpixbuf {

Status rgbFromPixbuf(const GdkPixbuf* pixbuf, xwdpicture::RgbImage* image, Failure* failure) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels != (alpha ? 4 : 3))
    return fail(failure, pixbufStatusBadPixbuf, "only 8-bit RGB and RGBA pixbufs are saved");
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  if (width < 1 || height < 1)
    return fail(failure, xwdpicture::statusBadImageData, "an image of %d x %d pixels", width,
                height);
  if (xwdpicture::checkImageSize(uint64_t(width), uint64_t(height)) != statusOk)
    return fail(failure, xwdpicture::statusImageTooLarge,
                "an image of %d x %d pixels is larger than XWD images are written", width, height);
  xwdpicture::RgbImage out;
  out.width = uint32_t(width);
  out.height = uint32_t(height);
  try {
    out.rgb.resize(size_t(width) * size_t(height) * 3);
  } catch (const std::bad_alloc&) {
    return fail(failure, statusNoMemory, "no memory for %d x %d pixels", width, height);
  }
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
  uint8_t* to = out.rgb.data();
  for (size_t y = 0; y < size_t(height); ++y) {
    const guint8* from = pixels + y * stride;
    for (int x = 0; x < width; ++x, from += channels, to += 3) {
      for (int c = 0; c < 3; ++c)
        to[c] = alpha ? uint8_t((from[c] * from[3] + 127) / 255) : from[c];
    }
  }
  *image = std::move(out);
  return statusOk;
}

Status encodePixbufXwd(const XwdModule& module, const GdkPixbuf* pixbuf, ScratchFile* out,
                       Failure* failure) {
  xwdpicture::RgbImage image;
  Status status = rgbFromPixbuf(pixbuf, &image, failure);
  if (status != statusOk)
    return status;
  xwdpicture::EncodeOptions options;
  options.formatCode = formatX11Dump;
  options.bitsPerPixel = xwdpicture::defaultXwdDepth(image, formatX11Dump);
  status = xwdpicture::encodeXwd(module, image, out->path, options);
  if (status != statusOk)
    return fail(failure, status, "the XWD filter module could not write the file (%s)",
                xwdpicture::statusName(status).c_str());
  return statusOk;
}

}  // namespace xwdpixbuf

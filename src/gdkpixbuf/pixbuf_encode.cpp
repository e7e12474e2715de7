#include "pixbuf_encode.h"

#include <new>

namespace xwdpixbuf {

Status rgbFromPixbuf(const GdkPixbuf* pixbuf, PixbufRgb* rgb, Failure* failure) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels != (alpha ? 4 : 3))
    return fail(failure, pixbufStatusBadPixbuf, "only 8-bit RGB and RGBA pixbufs are saved");
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  XwdPictureError error{};
  if (xwdPictureCheckSize(uint64_t(width > 0 ? width : 0), uint64_t(height > 0 ? height : 0),
                          nullptr, &error) != statusOk)
    return fail(failure, error.status, "%s", error.message);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const uint64_t stride = uint64_t(gdk_pixbuf_get_rowstride(pixbuf));
  // RGB rows are the library's as they stand; RGBA is composited onto black.
  if (!alpha) {
    rgb->image = XwdPictureRgbImage{uint32_t(width), uint32_t(height), stride, pixels};
    return statusOk;
  }
  try {
    rgb->composited.resize(size_t(width) * size_t(height) * 3);
  } catch (const std::bad_alloc&) {
    return fail(failure, statusNoMemory, "no memory for %d x %d pixels", width, height);
  }
  uint8_t* to = rgb->composited.data();
  for (size_t y = 0; y < size_t(height); ++y) {
    const guint8* from = pixels + y * stride;
    for (int x = 0; x < width; ++x, from += channels, to += 3) {
      for (int c = 0; c < 3; ++c)
        to[c] = uint8_t((from[c] * from[3] + 127) / 255);
    }
  }
  rgb->image = XwdPictureRgbImage{uint32_t(width), uint32_t(height), uint64_t(width) * 3,
                                  rgb->composited.data()};
  return statusOk;
}

Status encodePixbufXwd(const XwdModule& module, const GdkPixbuf* pixbuf, ScratchFile* out,
                       Failure* failure) {
  PixbufRgb rgb;
  Status status = rgbFromPixbuf(pixbuf, &rgb, failure);
  if (status != statusOk)
    return status;
  const XwdPictureSaveOptions options{formatX11Dump, 0, 0};
  XwdPictureError error{};
  status = xwdPictureSaveRgb(&module, &rgb.image, out->path, &options, nullptr, nullptr, &error);
  if (status != statusOk)
    return fail(failure, status, "%s", error.message);
  return statusOk;
}

}  // namespace xwdpixbuf

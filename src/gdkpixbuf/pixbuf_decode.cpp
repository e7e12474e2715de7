#include "pixbuf_decode.h"

#include <memory>

#include "xwdpicture/picture.h"

namespace xwdpixbuf {

namespace {

struct PictureClose {
  void operator()(XwdPicture* picture) const { xwdPictureClose(picture); }
};

// The library's own line, as every door shows it.
Status failAs(Failure* failure, const XwdPictureError& error) {
  return fail(failure, error.status, "%s", error.message);
}

}  // namespace

Status decodeXwdPixbuf(const XwdModule& module, const char* path, const DecodeNotices& notices,
                       GdkPixbuf** pixbuf, Failure* failure) {
  *pixbuf = nullptr;
  if (module.info == nullptr || module.load == nullptr || path == nullptr)
    return fail(failure, statusNullArgument, "no XWD filter module");
  XwdPictureError error{};
  XwdPicture* opened = nullptr;
  Status status = xwdPictureOpen(&module, path, &opened, &error);
  const std::unique_ptr<XwdPicture, PictureClose> picture(opened);
  // Everything that can be told from the header, before any pixel memory.
  if (status == statusOk)
    status = xwdPictureCheck(picture.get(), nullptr, &error);
  if (status != statusOk)
    return failAs(failure, error);
  const XwdPictureDescription* d = nullptr;
  xwdPictureGetDescription(picture.get(), &d);
  if (notices.size != nullptr) {
    // The caller may scale the finished pixbuf; 0 asks for no pixels at all.
    gint width = gint(d->width), height = gint(d->height);
    notices.size(&width, &height, notices.userData);
    if (width == 0 || height == 0)
      return fail(failure, pixbufStatusNoPixelsWanted, "no pixels were asked for");
  }
  GdkPixbuf* made = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, int(d->width), int(d->height));
  if (made == nullptr)
    return fail(failure, statusNoMemory, "no memory for %u x %u pixels", d->width, d->height);
  status = xwdPictureLoadRgb(picture.get(), nullptr, gdk_pixbuf_get_pixels(made),
                             uint64_t(gdk_pixbuf_get_rowstride(made)), nullptr, &error);
  if (status != statusOk) {
    g_object_unref(made);
    return failAs(failure, error);
  }
  if (notices.prepared != nullptr)
    notices.prepared(made, nullptr, notices.userData);
  if (notices.updated != nullptr)
    notices.updated(made, 0, 0, gdk_pixbuf_get_width(made), gdk_pixbuf_get_height(made),
                    notices.userData);
  *pixbuf = made;
  return statusOk;
}

}  // namespace xwdpixbuf

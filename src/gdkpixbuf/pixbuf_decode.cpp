#include "pixbuf_decode.h"

#include "flt_info.h"
#include "image_limits.h"
#include "status_names.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdpicture/pixel_description.h"

namespace xwdpixbuf {

namespace {

Status describeFile(const XwdModule& module, const char* path, XwdPictureDescription* description,
                    Failure* failure) {
  FileHandle file = hkOpen(path, hkOpenRead, hkPermissionRead);
  if (file == XWD_NO_FILE)
    return fail(failure, statusOpenFailed, "the file cannot be opened");
  Status status = xwdpicture::askFltInfo(module, file, nullptr);
  if (status == statusOk)
    status = xwdPictureDescribe(file, description);
  hkClose(file);
  if (status == statusBadFormat)
    return fail(failure, xwdpicture::statusNotAnImage,
                "not an XWD file: the header is neither version 7 nor version 6");
  if (status != statusOk)
    return fail(failure, status, "the XWD header cannot be read (%s)",
                xwdpicture::statusName(status).c_str());
  return statusOk;
}

// Everything that can be told from the header, before any pixel memory.
Status checkDescription(const XwdPictureDescription& d, Failure* failure) {
  if (d.problem[0] != '\0')
    return fail(failure, xwdpicture::statusInconsistentHeader, "%s", d.problem);
  const Status size = xwdpicture::checkImageSize(d.width, d.height);
  if (size == xwdpicture::statusImageTooLarge)
    return fail(
        failure, size,
        "an image of %u x %u pixels is larger than XWD images are read (%llu a side, %llu pixels)",
        d.width, d.height, static_cast<unsigned long long>(xwdpicture::maxImageSide),
        static_cast<unsigned long long>(xwdpicture::maxImagePixels));
  if (size != statusOk)
    return fail(failure, size, "an image of %u x %u pixels", d.width, d.height);
  // The readers need every byte of the image data: a file that ends sooner
  // cannot be read whole, and costs no pixel memory.
  uint64_t end = 0;
  if (__builtin_add_overflow(d.dataOffset, d.dataSize, &end) || d.fileSize < end)
    return fail(failure, xwdpicture::statusTruncated,
                "the file ends inside its image data (%llu bytes, %llu needed)",
                static_cast<unsigned long long>(d.fileSize), static_cast<unsigned long long>(end));
  return statusOk;
}

Status loadRows(const XwdModule& module, const char* path, const XwdPictureDescription& d,
                GdkPixbuf* pixbuf, Failure* failure) {
  XwdPictureRgbLoad loaded{};
  const Status status = xwdPictureLoadRgb(module.load, path, &d, gdk_pixbuf_get_pixels(pixbuf),
                                          uint64_t(gdk_pixbuf_get_rowstride(pixbuf)), &loaded);
  if (status == xwdpicture::statusTruncated)
    return fail(failure, status, "the file ends after %u of %u rows", loaded.rowsDelivered,
                d.height);
  if (status != statusOk)
    return fail(failure, status, "the XWD filter module could not read row %u (%s)",
                loaded.rowsDelivered, xwdpicture::statusName(status).c_str());
  return statusOk;
}

}  // namespace

Status decodeXwdPixbuf(const XwdModule& module, const char* path, const DecodeNotices& notices,
                       GdkPixbuf** pixbuf, Failure* failure) {
  *pixbuf = nullptr;
  if (module.info == nullptr || module.load == nullptr || path == nullptr)
    return fail(failure, statusNullArgument, "no XWD filter module");
  XwdPictureDescription description;
  Status status = describeFile(module, path, &description, failure);
  if (status != statusOk)
    return status;
  status = checkDescription(description, failure);
  if (status == statusOk && notices.size != nullptr) {
    // The caller may scale the finished pixbuf; 0 asks for no pixels at all.
    gint width = gint(description.width), height = gint(description.height);
    notices.size(&width, &height, notices.userData);
    if (width == 0 || height == 0)
      status = fail(failure, pixbufStatusNoPixelsWanted, "no pixels were asked for");
  }
  GdkPixbuf* made = nullptr;
  if (status == statusOk) {
    made = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, int(description.width),
                          int(description.height));
    if (made == nullptr)
      status = fail(failure, statusNoMemory, "no memory for %u x %u pixels", description.width,
                    description.height);
  }
  if (status == statusOk)
    status = loadRows(module, path, description, made, failure);
  xwdPictureDescriptionRelease(&description);
  if (status != statusOk) {
    if (made != nullptr)
      g_object_unref(made);
    return status;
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

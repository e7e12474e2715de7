#include "loader_errors.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdarg>
#include <cstdio>

#include "status_names.h"

namespace xwdpixbuf {

namespace {

GdkPixbufError errorCode(Status status) {
  switch (status) {
    case statusNoMemory:
    case xwdpicture::statusImageTooLarge:
      return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
    case statusBadFormat:
    case statusReadFailed:
    case statusFormatUnsupported:
    case statusBadBitsPerPixel:
    case xwdpicture::statusTruncated:
    case xwdpicture::statusInconsistentHeader:
    case xwdpicture::statusBadImageData:
      return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    case xwdpicture::statusNotAnImage:
      return GDK_PIXBUF_ERROR_UNKNOWN_TYPE;
    case pixbufStatusBadOption:
      return GDK_PIXBUF_ERROR_BAD_OPTION;
    default:
      return GDK_PIXBUF_ERROR_FAILED;
  }
}

}  // namespace

Status fail(Failure* failure, Status status, const char* format, ...) {
  failure->status = status;
  va_list args;
  va_start(args, format);
  std::vsnprintf(failure->text, sizeof failure->text, format, args);
  va_end(args);
  return status;
}

Status setPixbufError(const Failure& failure, GError** error) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, errorCode(failure.status), failure.text);
  return statusOk;
}

}  // namespace xwdpixbuf

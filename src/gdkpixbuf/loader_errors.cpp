#include "loader_errors.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdarg>
#include <cstdio>

#include "xwdpicture/picture_status.h"

namespace xwdpixbuf {

namespace {

GdkPixbufError errorCode(Status status) {
  switch (status) {
    case statusNoMemory:
    case xwdPictureStatusImageTooLarge:
      return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
    case statusBadFormat:
    case statusReadFailed:
    case statusFormatUnsupported:
    case statusBadBitsPerPixel:
    case xwdPictureStatusTruncated:
    case xwdPictureStatusInconsistentHeader:
    case xwdPictureStatusBadImageData:
    case xwdPictureStatusFileChanged:
      return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    case xwdPictureStatusNotAnImage:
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
  // A longer sentence is cut to 255 characters and still terminated.
  std::vsnprintf(failure->text, sizeof failure->text, format, args);
  va_end(args);
  return status;
}

Status setPixbufError(const Failure& failure, GError** error) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, errorCode(failure.status), failure.text);
  return statusOk;
}

}  // namespace xwdpixbuf

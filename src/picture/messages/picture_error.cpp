#include "picture_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "status_names.h"

namespace xwdpicture {

void clearError(XwdPictureError* error) {
  if (error == nullptr)
    return;
  error->status = statusOk;
  error->message[0] = '\0';
}

Status fail(XwdPictureError* error, Status status, const char* format, ...) {
  if (error == nullptr)
    return status;
  error->status = status;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(error->message, sizeof error->message, format, arguments);
  va_end(arguments);
  return status;
}

Status failWith(XwdPictureError* error, Status status) {
  const char* text = statusText(status);
  if (text == nullptr)
    return fail(error, status, "status %d", int(status));
  return fail(error, status, "%s", text);
}

}  // namespace xwdpicture

extern "C" Status xwdPictureStatusText(Status status, char* text, uint64_t bytes) {
  if (text == nullptr || bytes == 0)
    return statusNullArgument;
  const std::string name = xwdpicture::statusName(status);
  std::snprintf(text, size_t(bytes < 4096 ? bytes : 4096), "%s", name.c_str());
  return statusOk;
}

#include "status_names.h"

namespace xwdpicture {

const char* statusText(Status status) {
  switch (status) {
    case statusOk:
      return "ok";
    case 0:
      return "no image data";
    case statusNoMemory:
      return "no memory";
    case statusWriteFailed:
      return "write failed";
    case statusReadFailed:
      return "read failed";
    case statusNoFileName:
      return "no file name";
    case statusBadFormat:
      return "bad format";
    case statusOpenFailed:
      return "open failed";
    case statusNullArgument:
      return "null argument";
    case statusCreateFailed:
      return "create failed";
    case statusFormatUnsupported:
      return "format unsupported";
    case statusBadBitsPerPixel:
      return "bad bits per pixel";
    case statusImageTooLarge:
      return "image too large";
    case statusNotAnImage:
      return "not an image";
    case statusTruncated:
      return "truncated";
    case statusUnsupportedDepth:
      return "unsupported depth";
    case statusInconsistentHeader:
      return "inconsistent header";
    case statusBadImageData:
      return "bad image data";
    case statusSystemError:
      return "system error";
    case statusFileChanged:
      return "the file changed while it was read";
    default:
      return nullptr;
  }
}

std::string statusName(Status status) {
  const char* text = statusText(status);
  std::string number = std::to_string(status);
  if (text == nullptr)
    return "status " + number + " (" + number + ")";
  return std::string(text) + " (" + number + ")";
}

}  // namespace xwdpicture

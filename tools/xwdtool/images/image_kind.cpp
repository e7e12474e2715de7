#include "image_kind.h"

#include "png_io.h"
#include "pnm_io.h"

namespace xwdtool {

const char readableKinds[] = "XWD, PNG and Netpbm P1 to P7";

ImageKind kindFromName(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return ImageKind::unknown;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension)
    c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "xwd")
    return ImageKind::xwd;
  if (extension == "png")
    return ImageKind::png;
  if (extension == "pam")
    return ImageKind::pam;
  if (extension == "ppm" || extension == "pnm")
    return ImageKind::ppm;
  if (extension == "pgm")
    return ImageKind::pgm;
  if (extension == "pbm")
    return ImageKind::pbm;
  return ImageKind::unknown;
}

const char* kindExtension(ImageKind kind) {
  switch (kind) {
    case ImageKind::xwd:
      return "xwd";
    case ImageKind::png:
      return "png";
    case ImageKind::pam:
      return "pam";
    case ImageKind::ppm:
      return "ppm";
    case ImageKind::pgm:
      return "pgm";
    case ImageKind::pbm:
      return "pbm";
    default:
      return "";
  }
}

ImageKind kindFromBytes(const unsigned char* bytes, size_t count) {
  if (looksLikePng(bytes, count))
    return ImageKind::png;
  if (looksLikePnm(bytes, count))
    return ImageKind::ppm;
  return ImageKind::xwd;
}

}  // namespace xwdtool

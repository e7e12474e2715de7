// The kinds of image file the tool reads and writes, by name and by content.
#pragma once

#include <cstddef>
#include <string>

namespace xwdtool {

enum class ImageKind { unknown, xwd, png, pam, ppm, pgm, pbm };

// The kinds read, for messages: "XWD, PNG and Netpbm P1 to P7".
extern const char readableKinds[];
// By extension, ignoring case: xwd, png, pam, ppm, pnm (as ppm), pgm, pbm.
ImageKind kindFromName(const std::string& name);
// "png" for ImageKind::png; "" for unknown.
const char* kindExtension(ImageKind kind);
// By the first bytes: png, ppm for any Netpbm file, else xwd (the module
// decides whether it is one).
ImageKind kindFromBytes(const unsigned char* bytes, size_t count);

}  // namespace xwdtool

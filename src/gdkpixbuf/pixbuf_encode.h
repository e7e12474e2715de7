// A GdkPixbuf saved as an XWD file through fltSave, as xwdtool saves an
// image by default: version 7, 8 bits a pixel for at most 256 colours, else
// 32 (rows 0, R, G, B, MSBFirst). Alpha is composited onto black, as the
// tool does with PNG and PAM input.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>
#include "loader_errors.h"

#include "scratch_file.h"
#include "xwdhost/module_loader.h"
#include "xwdpicture/picture.h"

namespace xwdpixbuf {

// A pixbuf's pixels as the library takes them: its own rows when it has no
// alpha, else a composited copy.
struct PixbufRgb {
  XwdPictureRgbImage image{};
  std::vector<uint8_t> composited;
};
Status rgbFromPixbuf(const GdkPixbuf* pixbuf, PixbufRgb* rgb, Failure* failure);

// The whole file written into `out`, a scratch file just created.
Status encodePixbufXwd(const XwdModule& module, const GdkPixbuf* pixbuf, ScratchFile* out,
                       Failure* failure);

}  // namespace xwdpixbuf

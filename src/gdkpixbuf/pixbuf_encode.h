// A GdkPixbuf saved as an XWD file through fltSave, as xwdtool saves an
// image by default: version 7, 8 bits a pixel for at most 256 colours, else
// 32 (rows 0, R, G, B, MSBFirst). Alpha is composited onto black, as the
// tool does with PNG and PAM input.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "loader_errors.h"
#include "rgb_image.h"
#include "scratch_file.h"
#include "xwdhost/module_loader.h"

namespace xwdpixbuf {

// The pixbuf's pixels as 8-bit RGB rows without padding.
Status rgbFromPixbuf(const GdkPixbuf* pixbuf, xwdpicture::RgbImage* image, Failure* failure);

// The whole file written into `out`, a scratch file just created.
Status encodePixbufXwd(const XwdModule& module, const GdkPixbuf* pixbuf, ScratchFile* out,
                       Failure* failure);

}  // namespace xwdpixbuf

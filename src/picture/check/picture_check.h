// What is told of a picture before any memory is taken for its pixels.
#pragma once

#include "xwdpicture/picture.h"

namespace xwdpicture {

// The caller's limits, or the defaults for none.
XwdPictureLimits limitsOrDefaults(const XwdPictureLimits* limits);

// The description's problem, its size against the limits, its image data
// against the file's length and the byte limit, in that order.
Status checkDescription(const XwdPictureDescription& d, const XwdPictureLimits* limits,
                        XwdPictureError* error);

}  // namespace xwdpicture

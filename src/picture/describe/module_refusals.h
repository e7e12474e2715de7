// What the filter module's fltLoad refuses of a header before it delivers a
// row, written as the description's rules, so that a file the load would
// refuse with a bare status is described with the field that makes it fail.
#pragma once

#include <cstdint>

#include "xwdpicture/pixel_description.h"

namespace xwdpicture {

// The header's fields that the description keeps only as derived values.
struct RawHeader {
  int64_t ncolors = 0;        // ncolors, or version 6's signed window_ncolors
  uint32_t pixmapFormat = 0;  // as stored: version 6's layout says nothing of 2 and above
};

// One row of one bit plane as the module reads it. Version 7: bytes_per_line,
// X's plane row, unless it is too short for the row's bits, when (and in
// version 6 always) the row padded to 32 bits.
uint64_t planeRowBytes(const XwdPictureDescription& d);

// Whether the module's header checks refuse it: they run before the module
// reads the colormap, so a short colormap does not decide such a file.
bool moduleRefusesHeader(const XwdPictureDescription& d, const RawHeader& raw);

// The module's first refusal, of its header checks and then of its reader
// before the first row, said in d->problem with problemStatus statusBadFormat;
// *refused tells whether there was one. d->problem must be empty.
Status sayModuleRefusal(XwdPictureDescription* d, const RawHeader& raw, bool* refused);

}  // namespace xwdpicture

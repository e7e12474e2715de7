// Which headers a load refuses, all in one place: each version's refusals,
// made before the reader sees the header, and what they derive for the
// reader, so that it computes none of it again.
#pragma once

#include <cstdint>

#include "dump_records.h"
#include "plane_image.h"

namespace xwd {

// What a header's check hands its reader.
struct DumpGeometry {
  uint64_t dataOffset;  // the first image byte
  uint32_t rowLength;   // bytes of one row of the row layout; version 6 delivers this in both
  PlaneLayout planes;   // the plane layout; all 0 for the row layout
};

// header is in memory order. statusBadFormat for a header its reader must not
// see; otherwise statusOk with *geometry filled in.
Status checkX11Header(const X11DumpHeader* header, DumpGeometry* geometry);
Status checkX10Header(const X10DumpHeader* header, DumpGeometry* geometry);

}  // namespace xwd

/*
 * Works out in 64 bits where each version's image data begins and how long a padded row of one bit
 * plane is.
 */
#include "checked_size.h"
#include "dump_records.h"

namespace xwd {

Status x11DataOffset(const X11DumpHeader* header, uint64_t* offset) {
  // Both terms are below 2^36, so the 64-bit sum cannot overflow.
  *offset = uint64_t{header->header_size} + uint64_t{x11ColorEntryBytes} * header->ncolors;
  return statusOk;
}

Status x10DataOffset(const X10DumpHeader* header, uint64_t* offset) {
  // Converted directly, a count of -1 would become a huge unsigned number.
  uint64_t colors = header->window_ncolors > 0 ? uint64_t(header->window_ncolors) : 0;
  *offset = uint64_t{header->header_size} + uint64_t{x10ColorEntryBytes} * colors;
  return statusOk;
}

Status planeRowLength(uint64_t pixmapWidth, uint64_t* length) {
  // Width 32 gives 63 / 32 * 4 = 4 bytes, width 33 gives 64 / 32 * 4 = 8.
  uint64_t padded = 0;
  if (addOverflows(pixmapWidth, 31, &padded))
    return statusBadFormat;
  *length = padded / 32 * 4;
  return statusOk;
}

}  // namespace xwd

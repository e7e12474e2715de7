#include "dump_records.h"

#include <cstdint>
#include <cstring>

#include "checked_size.h"
#include "tools_source.h"

namespace xwd {

namespace {

// Reverses the bytes of each field of a record, reading from a scratch copy so
// that every byte lands at its mirrored place within its field.
Status swapFields(void* record, uint32_t size, const uint8_t* widths, uint32_t fieldCount) {
  auto* scratch = static_cast<unsigned char*>(XWD_TOOLS_ALLOC(1, size));
  if (!scratch)
    return statusNoMemory;
  auto* bytes = static_cast<unsigned char*>(record);
  std::memcpy(scratch, bytes, size);
  uint32_t start = 0;
  for (uint32_t f = 0; f < fieldCount; ++f) {
    for (uint32_t i = 0; i < widths[f]; ++i)
      bytes[start + i] = scratch[start + widths[f] - 1 - i];
    start += widths[f];
  }
  XWD_TOOLS_FREE(scratch);
  return statusOk;
}

constexpr uint8_t x11HeaderWidths[25] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                         4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr uint8_t x10HeaderWidths[13] = {4, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2};
// flags and pad are single bytes and stay where they are.
constexpr uint8_t x11EntryWidths[6] = {4, 2, 2, 2, 1, 1};

}  // namespace

Status swapX11Header(X11DumpHeader* header) {
  return swapFields(header, sizeof *header, x11HeaderWidths, 25);
}

Status swapX10Header(X10DumpHeader* header) {
  return swapFields(header, sizeof *header, x10HeaderWidths, 13);
}

Status swapX11ColorEntry(X11ColorEntry* entry) {
  return swapFields(entry, sizeof *entry, x11EntryWidths, 6);
}

Status swapX10ColorEntry(X10ColorEntry* entry) {
  constexpr uint8_t widths[4] = {2, 2, 2, 2};
  return swapFields(entry, sizeof *entry, widths, 4);
}

Status x11DataOffset(const X11DumpHeader* header, uint64_t* offset) {
  // Both terms are below 2^36, so the 64-bit sum cannot overflow.
  *offset = uint64_t{header->header_size} + uint64_t{x11ColorEntryBytes} * header->ncolors;
  return statusOk;
}

Status x10DataOffset(const X10DumpHeader* header, uint64_t* offset) {
  uint64_t colors = header->window_ncolors > 0 ? uint64_t(header->window_ncolors) : 0;
  *offset = uint64_t{header->header_size} + uint64_t{x10ColorEntryBytes} * colors;
  return statusOk;
}

Status planeRowLength(uint64_t pixmapWidth, uint64_t* length) {
  uint64_t padded = 0;
  if (addOverflows(pixmapWidth, 31, &padded))
    return statusBadFormat;
  *length = padded / 32 * 4;
  return statusOk;
}

Status x11PlaneRowLength(const X11DumpHeader* header, uint64_t* length) {
  if (uint64_t{header->bytes_per_line} * 8 >= header->pixmap_width) {
    *length = header->bytes_per_line;
    return statusOk;
  }
  return planeRowLength(header->pixmap_width, length);
}

}  // namespace xwd

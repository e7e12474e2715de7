/*
 * Fills the caller's array with the colour entries that start header_size bytes into the file,
 * swapping them in place as they arrive. The entry size alone tells which dump version the two
 * untyped pointers belong to, so it must match both.
 */
#include "colormap.h"

#include "dump_records.h"
#include "tools_source.h"

namespace xwd {

namespace {

Status readX11Colormap(X11ColorEntry* entries, const X11DumpHeader* header, FileHandle file) {
  // Every writer stores its entries big-endian whatever byte_order says, so
  // both defined byte orders convert; an undefined one is taken as it stands.
  bool convert = header->byte_order == 0 || header->byte_order == 1;
  hkSeek(file, header->header_size, 0);
  // One seek serves the whole loop, as each read continues where the last one ended. The array
  // must have room for ncolors entries.
  for (uint32_t k = 0; k < header->ncolors; ++k) {
    if (hkRead(file, &entries[k], x11ColorEntryBytes) != x11ColorEntryBytes)
      return statusReadFailed;
    if (convert) {
      Status status = swapX11ColorEntry(&entries[k]);
      if (status != statusOk)
        return status;
    }
  }
  return statusOk;
}

Status readX10Colormap(X10ColorEntry* entries, const X10DumpHeader* header, FileHandle file) {
  hkSeek(file, header->header_size, 0);
  // The count is signed, so zero or a negative one reads nothing and succeeds.
  for (int32_t k = 0; k < header->window_ncolors; ++k) {
    if (hkRead(file, &entries[k], x10ColorEntryBytes) != x10ColorEntryBytes)
      return statusReadFailed;
    // Unlike the X11 entries, these are swapped without a look at the header.
    Status status = swapX10ColorEntry(&entries[k]);
    if (status != statusOk)
      return status;
  }
  return statusOk;
}

}  // namespace

Status readColormap(void* entries, const void* header, FileHandle file, uint32_t entrySize) {
  if (entrySize == x11ColorEntryBytes)
    return readX11Colormap(static_cast<X11ColorEntry*>(entries),
                           static_cast<const X11DumpHeader*>(header), file);
  if (entrySize == x10ColorEntryBytes)
    return readX10Colormap(static_cast<X10ColorEntry*>(entries),
                           static_cast<const X10DumpHeader*>(header), file);
  // Any other entry size reads nothing and leaves the array untouched.
  return statusOk;
}

}  // namespace xwd

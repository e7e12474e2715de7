// Reading a file's colormap into memory order.
#pragma once

#include <cstdint>

#include "xwdfilter/host_records.h"

namespace xwd {

// Reads the colormap that starts at header_size. With entrySize 12, header is
// an X11DumpHeader and entries has room for ncolors X11ColorEntry records;
// with 8, an X10DumpHeader and room for window_ncolors X10ColorEntry records.
// Any other entry size reads nothing.
Status readColormap(void* entries, const void* header, FileHandle file, uint32_t entrySize);

}  // namespace xwd

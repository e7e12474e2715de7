// Encoding a converted host bitmap as an XWD file.
#pragma once

#include <cstdint>

#include "dump_records.h"
#include "xwdfilter/host_records.h"

namespace xwd {

// A version 7 header ends with the window name and its NUL, which X counts in
// header_size and its viewer insists on: the writer names no window, so only
// the NUL. Version 6 headers have no name.
inline constexpr uint32_t x11WrittenNameBytes = 1;

// rowLength is the bytesPerLine of convertedBitmap; every row is written with it.
Status writeX11Dump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                    HostBitmap* convertedBitmap, uint8_t* rowBuffer);
Status writeX10Dump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                    HostBitmap* convertedBitmap, uint8_t* rowBuffer);

// What a version writes ahead of the rows: its header in file order, the
// window name that ends it, then its colormap in file order, each with its
// length in bytes.
struct DumpPreamble {
  union {
    X11DumpHeader x11;
    X10DumpHeader x10;
  } header;
  uint32_t fixedBytes;  // the header's fields: 100 or 40
  // The name after the fields, its NUL included; header_size counts it.
  uint8_t windowName[x11WrittenNameBytes];
  uint32_t nameBytes;
  uint8_t colormap[256 * x11ColorEntryBytes];
  uint32_t colormapBytes;
};

// A version's part of a save: its header filled for bitsPerPixel from the
// converted bitmap and converted to file order, its window name, and its
// colour entries from the host's colour table. statusBadBitsPerPixel for a depth the version
// cannot write; the header conversion's status when that fails.
using FillPreamble = Status (*)(int32_t bitsPerPixel, const ConversionContext* conversionContext,
                                const HostBitmap* convertedBitmap, DumpPreamble* preamble);

// The skeleton of both writers. What writing would read through a null
// pointer, past the host's row buffer or with the row index out of range is
// refused before the file is created: statusNullArgument for a missing
// converted bitmap, colour table (at 8 bits or fewer) or row buffer (when rows
// are written); statusBadFormat for a row length or source height that is
// negative as the host counts it. Then the file is created
// (statusCreateFailed when it cannot be), the version fills the preamble, and
// the header and its name go at 0 in one write, the colormap right after
// them, then the rows; the file
// is closed once, on every path. A row loop result above 1 counts as success.
Status writeDump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                 HostBitmap* convertedBitmap, uint8_t* rowBuffer, FillPreamble fill);

// The row loop of both writers; the file is open and stays open. The source
// bitmap's height must not be negative (writeDump refuses it).
Status writeDumpRows(SaveRequest* request, uint32_t rowLength, FileHandle file,
                     ConversionContext* conversionContext, HostBitmap* convertedBitmap,
                     int32_t dataOffset, uint8_t* rowBuffer);

// Colour quad i of a conversion context's table.
ColorQuad contextColor(const ConversionContext* conversionContext, uint32_t index);

}  // namespace xwd

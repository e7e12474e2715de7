// Encoding a converted host bitmap as an XWD file.
#pragma once

#include <cstdint>

#include "dump_records.h"
#include "xwdfilter/host_records.h"

namespace xwd {

// rowLength is the bytesPerLine of convertedBitmap; every row is written with it.
Status writeX11Dump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                    HostBitmap* convertedBitmap, uint8_t* rowBuffer);
Status writeX10Dump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                    HostBitmap* convertedBitmap, uint8_t* rowBuffer);

// What a version writes ahead of the rows: its header in file order, then
// its colormap, each with its length in bytes.
struct DumpPreamble {
  union {
    X11DumpHeader x11;
    X10DumpHeader x10;
  } header;
  uint32_t headerBytes;
  union {
    X11ColorEntry x11[256];
    X10ColorEntry x10[256];
  } colormap;
  uint32_t colormapBytes;
};

// A version's part of a save: its header filled for bitsPerPixel from the
// converted bitmap and converted to file order, and its colour entries from
// the host's colour table. statusBadBitsPerPixel for a depth the version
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
// the header goes at 0, the colormap right after it, then the rows; the file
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

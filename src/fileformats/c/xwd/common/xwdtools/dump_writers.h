// Encoding a converted host bitmap as an XWD file.
#pragma once

#include <cstdint>

#include "xwdfilter/host_records.h"

namespace xwd {

// rowLength is the bytesPerLine of convertedBitmap; every row is written with it.
Status writeX11Dump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                    HostBitmap* convertedBitmap, uint8_t* rowBuffer);
Status writeX10Dump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                    HostBitmap* convertedBitmap, uint8_t* rowBuffer);
// The row loop of both writers; the file is open and stays open. The source
// bitmap's height must not be negative (checkWriterInputs refuses it).
Status writeDumpRows(SaveRequest* request, uint32_t rowLength, FileHandle file,
                     ConversionContext* conversionContext, HostBitmap* convertedBitmap,
                     int32_t dataOffset, uint8_t* rowBuffer);

// What both writers refuse before they create the file, because writing it
// would read through a null pointer, past the host's row buffer, or run the
// row index out of range: statusNullArgument for a missing converted bitmap,
// colour table (at 8 bits or fewer) or row buffer (when rows are written);
// statusBadFormat for a row length or source height that is negative as the
// host counts it.
Status checkWriterInputs(const SaveRequest* request, uint32_t rowLength,
                         const ConversionContext* conversionContext,
                         const HostBitmap* convertedBitmap, const uint8_t* rowBuffer);

// The start of both writers: checkWriterInputs, then the file created for
// writing and positioned at its start. statusCreateFailed when it cannot be.
Status createDumpFile(const SaveRequest* request, uint32_t rowLength,
                      const ConversionContext* conversionContext, const HostBitmap* convertedBitmap,
                      const uint8_t* rowBuffer, FileHandle* file);
// The rest of both writers: the header (in file order) at 0, the colormap
// right after it when there is one, then the rows; the file is closed on
// every path. A row loop result above 1 counts as success.
Status writeDumpBody(SaveRequest* request, uint32_t rowLength, FileHandle file,
                     ConversionContext* conversionContext, HostBitmap* convertedBitmap,
                     uint8_t* rowBuffer, const void* header, uint32_t headerBytes,
                     const void* colormap, uint32_t colormapBytes);

// Colour quad i of a conversion context's table.
ColorQuad contextColor(const ConversionContext* conversionContext, uint32_t index);

}  // namespace xwd

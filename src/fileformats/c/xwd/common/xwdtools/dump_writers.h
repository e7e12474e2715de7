// Encoding a converted host bitmap as an XWD file.
#pragma once

#include <cstdint>

#include "xwdfilter/host_records.h"

namespace xwd {

// rowLength is the bytesPerLine of convertedBitmap; every row is written with it.
Status writeX11Dump(SaveRequest* request, uint32_t rowLength,
                    ConversionContext* conversionContext, HostBitmap* convertedBitmap,
                    uint8_t* rowBuffer);
Status writeX10Dump(SaveRequest* request, uint32_t rowLength,
                    ConversionContext* conversionContext, HostBitmap* convertedBitmap,
                    uint8_t* rowBuffer);
// The row loop of both writers; the file is open and stays open.
Status writeDumpRows(SaveRequest* request, uint32_t rowLength, FileHandle file,
                     ConversionContext* conversionContext, HostBitmap* convertedBitmap,
                     int32_t dataOffset, uint8_t* rowBuffer);

}  // namespace xwd

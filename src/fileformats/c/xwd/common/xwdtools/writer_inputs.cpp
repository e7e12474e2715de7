#include <cstdint>

#include "dump_writers.h"
#include "record_access.h"

namespace xwd {

Status checkWriterInputs(const SaveRequest* request, uint32_t rowLength,
                         const ConversionContext* conversionContext,
                         const HostBitmap* convertedBitmap, const uint8_t* rowBuffer) {
  if (!convertedBitmap)
    return statusNullArgument;
  // Only a depth with a colormap reads the colour table.
  int32_t bitsPerPixel = XWD_LOAD(request, SaveRequest, bitsPerPixel);
  bool hasColormap = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
  if (hasColormap && !conversionContext)
    return statusNullArgument;
  // A negative bytesPerLine arrives as a row length above 2 GiB: every row
  // would be written from far past the end of the host's buffer.
  if (rowLength > uint32_t{INT32_MAX})
    return statusBadFormat;
  // A negative height never meets the loop's end value.
  const HostBitmap* source = XWD_LOAD(request, SaveRequest, bitmap);
  int32_t height = XWD_LOAD(source, HostBitmap, height);
  if (height < 0)
    return statusBadFormat;
  if (!rowBuffer && rowLength > 0 && height > 0)
    return statusNullArgument;
  return statusOk;
}

ColorQuad contextColor(const ConversionContext* conversionContext, uint32_t index) {
  return loadAt<ColorQuad>(conversionContext,
                           offsetof(ConversionContext, colors) + sizeof(ColorQuad) * index);
}

}  // namespace xwd

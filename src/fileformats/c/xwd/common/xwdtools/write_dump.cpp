#include <cstdint>
#include <cstring>

#include "dump_writers.h"
#include "record_access.h"
#include "xwdfilter/host_kernel.h"

namespace xwd {

namespace {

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

Status writePreambleAndRows(SaveRequest* request, uint32_t rowLength, FileHandle file,
                            ConversionContext* conversionContext, HostBitmap* convertedBitmap,
                            uint8_t* rowBuffer, const DumpPreamble& preamble) {
  // The fields and the name that ends them are one header, written at once.
  uint8_t header[x11HeaderBytes + x11WrittenNameBytes];
  const uint32_t headerBytes = preamble.fixedBytes + preamble.nameBytes;
  std::memcpy(header, &preamble.header, preamble.fixedBytes);
  std::memcpy(header + preamble.fixedBytes, preamble.windowName, preamble.nameBytes);
  if (hkWrite(file, header, headerBytes) != headerBytes)
    return statusWriteFailed;
  if (preamble.colormapBytes > 0) {
    hkSeek(file, headerBytes, 0);
    if (hkWrite(file, preamble.colormap, preamble.colormapBytes) != preamble.colormapBytes)
      return statusWriteFailed;
  }
  // Both terms are small: a header and at most 256 entries.
  return writeDumpRows(request, rowLength, file, conversionContext, convertedBitmap,
                       int32_t(headerBytes + preamble.colormapBytes), rowBuffer);
}

}  // namespace

Status writeDump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                 HostBitmap* convertedBitmap, uint8_t* rowBuffer, FillPreamble fill) {
  Status status =
      checkWriterInputs(request, rowLength, conversionContext, convertedBitmap, rowBuffer);
  if (status != statusOk)
    return status;
  FileHandle file =
      hkOpen(XWD_LOAD(request, SaveRequest, fileName), hkOpenWriteCreate, hkPermissionWrite);
  if (file == XWD_NO_FILE)
    return statusCreateFailed;
  hkSeek(file, 0, 0);
  DumpPreamble preamble;
  status = fill(XWD_LOAD(request, SaveRequest, bitsPerPixel), conversionContext, convertedBitmap,
                &preamble);
  if (status == statusOk)
    status = writePreambleAndRows(request, rowLength, file, conversionContext, convertedBitmap,
                                  rowBuffer, preamble);
  hkClose(file);
  return status > statusOk ? statusOk : status;
}

Status writeDumpRows(SaveRequest* request, uint32_t rowLength, FileHandle file,
                     ConversionContext* conversionContext, HostBitmap* convertedBitmap,
                     int32_t dataOffset, uint8_t* rowBuffer) {
  XWD_STORE(request, SaveRequest, flags, XWD_LOAD(request, SaveRequest, flags) | saveFlagFilter);
  hkSeek(file, dataOffset, 0);

  // The row count and order are the source bitmap's, not the converted one's.
  HostBitmap* source = XWD_LOAD(request, SaveRequest, bitmap);
  int32_t height = XWD_LOAD(source, HostBitmap, height);
  bool reversed = XWD_LOAD(source, HostBitmap, rowOrder) == rowOrderReversed;
  int32_t rowIndex = reversed ? height - 1 : 0;
  int32_t end = reversed ? -1 : height;
  int32_t step = reversed ? -1 : 1;

  FetchSaveRow fetchSaveRow = XWD_LOAD(request, SaveRequest, fetchSaveRow);
  uint64_t convertParamA = XWD_LOAD(request, SaveRequest, convertParamA);
  uint64_t convertParamB = XWD_LOAD(request, SaveRequest, convertParamB);
  for (; rowIndex != end; rowIndex += step) {
    // The callback sees the flags as the request holds them now.
    Status status = fetchSaveRow(source, convertedBitmap, rowBuffer, rowIndex, 1,
                                 XWD_LOAD(request, SaveRequest, flags), convertParamA,
                                 convertParamB, conversionContext);
    // Above 1 the host has no more rows to give: the save ends as a success.
    if (status != statusOk)
      return status;
    if (hkWrite(file, rowBuffer, rowLength) != rowLength)
      return statusWriteFailed;
  }
  return statusOk;
}

ColorQuad contextColor(const ConversionContext* conversionContext, uint32_t index) {
  return loadAt<ColorQuad>(conversionContext,
                           offsetof(ConversionContext, colors) + sizeof(ColorQuad) * index);
}

}  // namespace xwd

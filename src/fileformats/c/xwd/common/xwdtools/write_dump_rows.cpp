#include <cstdint>

#include "dump_writers.h"
#include "record_access.h"
#include "xwdfilter/host_kernel.h"

namespace xwd {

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

}  // namespace xwd

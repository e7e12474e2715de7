/*
 * Handles the output file of a save: createDumpFile checks the inputs and opens the file, and
 * writeDumpBody writes header, colormap and rows in that order and closes it. Between the two
 * calls the open handle belongs to the caller.
 */
#include <cstdint>

#include "dump_writers.h"
#include "record_access.h"
#include "xwdfilter/host_kernel.h"

namespace xwd {

Status createDumpFile(const SaveRequest* request, uint32_t rowLength,
                      const ConversionContext* conversionContext, const HostBitmap* convertedBitmap,
                      const uint8_t* rowBuffer, FileHandle* file) {
  Status status =
      checkWriterInputs(request, rowLength, conversionContext, convertedBitmap, rowBuffer);
  // Refused inputs return before hkOpen, so no file is created and *file stays unset.
  if (status != statusOk)
    return status;
  *file = hkOpen(XWD_LOAD(request, SaveRequest, fileName), hkOpenWriteCreate, hkPermissionWrite);
  if (*file == XWD_NO_FILE)
    return statusCreateFailed;
  hkSeek(*file, 0, 0);
  return statusOk;
}

// Takes over the open handle and closes it on success and failure alike, so the caller must not
// close it again.
Status writeDumpBody(SaveRequest* request, uint32_t rowLength, FileHandle file,
                     ConversionContext* conversionContext, HostBitmap* convertedBitmap,
                     uint8_t* rowBuffer, const void* header, uint32_t headerBytes,
                     const void* colormap, uint32_t colormapBytes) {
  // Preset for both jumps to close; the row loop's result replaces it.
  Status status = statusWriteFailed;
  if (hkWrite(file, header, headerBytes) != headerBytes)
    goto close;
  if (colormapBytes > 0) {
    hkSeek(file, headerBytes, 0);
    if (hkWrite(file, colormap, colormapBytes) != colormapBytes)
      goto close;
  }
  // Both terms are small: a header and at most 256 entries.
  status = writeDumpRows(request, rowLength, file, conversionContext, convertedBitmap,
                         int32_t(headerBytes + colormapBytes), rowBuffer);
  // Results below statusOk pass through unchanged.
  if (status > statusOk)
    status = statusOk;
close:
  hkClose(file);
  return status;
}

}  // namespace xwd

/*
 * Saves a host bitmap as a version 6 or version 7 dump. Depths and format codes are checked first;
 * then the host's prepareSave callback supplies a converted bitmap, a row buffer and a conversion
 * context, which the writer of the chosen version turns into the file. Once prepareSave has been
 * called, each way out runs finishSave exactly once on the same pointers. The flags pass between
 * the request and those callbacks through a local copy.
 */
#include <cstdint>

#include "dump_writers.h"
#include "export.h"
#include "record_access.h"
#include "xwdfilter/xwdfilter.h"

namespace {

// Serves for the source bitmap and, in version 7, for the depth to be written as well.
bool sourceDepthAccepted(int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

// Version 6 has no true-colour layout.
bool depthAccepted(int version, int32_t bitsPerPixel) {
  if (version == 6)
    return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
  return sourceDepthAccepted(bitsPerPixel);
}

}  // namespace

XWD_EXPORT Status fltSave(SaveRequest* request) {
  HostBitmap* source = XWD_LOAD(request, SaveRequest, bitmap);
  if (!sourceDepthAccepted(XWD_LOAD(source, HostBitmap, bitsPerPixel)))
    return statusBadBitsPerPixel;

  // The host's callbacks see the bit from the first of them on.
  uint32_t flags = XWD_LOAD(request, SaveRequest, flags) | saveFlagFilter;
  XWD_STORE(request, SaveRequest, flags, flags);

  int32_t formatCode = XWD_LOAD(request, SaveRequest, formatCode);
  int version = 0;
  if (formatCode == formatX10DumpAlt || formatCode == formatX10Dump)
    version = 6;
  else if (formatCode == formatX11Dump)
    version = 7;
  else
    return statusFormatUnsupported;
  // The depth to write is separate from the source's: a 24-bit source passes for version 6 when 8
  // is requested here, but not when 24 is.
  int32_t bitsPerPixel = XWD_LOAD(request, SaveRequest, bitsPerPixel);
  if (!depthAccepted(version, bitsPerPixel))
    return statusBadBitsPerPixel;

  // Null from the start, because finishSave receives these even when prepareSave fails before
  // setting them.
  HostBitmap* convertedBitmap = nullptr;
  uint8_t* rowBuffer = nullptr;
  ConversionContext* conversionContext = nullptr;
  PrepareSave prepareSave = XWD_LOAD(request, SaveRequest, prepareSave);
  FinishSave finishSave = XWD_LOAD(request, SaveRequest, finishSave);
  Status status = prepareSave(source, &convertedBitmap, bitsPerPixel, &flags, &rowBuffer, 1,
                              XWD_LOAD(request, SaveRequest, convertParamA),
                              XWD_LOAD(request, SaveRequest, convertParamB), &conversionContext);
  // prepareSave may have changed the flags through its pointer; the writer is given only the
  // request, so they are stored there first.
  XWD_STORE(request, SaveRequest, flags, flags);
  if (status < statusOk) {
    finishSave(source, &convertedBitmap, &flags, &rowBuffer, &conversionContext);
    return status;
  }

  // The row length is read from the converted bitmap, which must exist.
  if (!convertedBitmap) {
    status = statusNullArgument;
  } else {
    uint32_t rowLength = uint32_t(XWD_LOAD(convertedBitmap, HostBitmap, bytesPerLine));
    status =
        version == 7
            ? xwd::writeX11Dump(request, rowLength, conversionContext, convertedBitmap, rowBuffer)
            : xwd::writeX10Dump(request, rowLength, conversionContext, convertedBitmap, rowBuffer);
  }
  if (status < statusOk) {
    // The host gets back the flags as it left them; the request keeps its own.
    finishSave(source, &convertedBitmap, &flags, &rowBuffer, &conversionContext);
    return status;
  }

  // Loaded again because the writer could change the request's flags; finishSave then works on the
  // current value.
  flags = XWD_LOAD(request, SaveRequest, flags);
  finishSave(source, &convertedBitmap, &flags, &rowBuffer, &conversionContext);
  XWD_STORE(request, SaveRequest, flags, flags);
  return statusOk;
}

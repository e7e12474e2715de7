/*
 * Fills the two request records from plain arguments, one function for loading and one for saving.
 * Each refuses a null record, clears it whole and then writes its fields, so a field that no
 * argument covers reads as zero. Pointers are stored as they come, not what they point to: the
 * file name, the bitmap and the callbacks must stay valid for as long as the request is used.
 */
#include <cstring>

#include "xwdhost/host_kernel_reference.h"

// The records are packed with fields at odd offsets: every field is copied in.
extern "C" Status xwdHostLoadRequestInit(LoadRequest* request, const char* fileName,
                                         HostBitmap* bitmap, RowCallback rowCallback,
                                         uint64_t userData, uint64_t hostContext) {
  if (request == nullptr)
    return statusNullArgument;
  // Has to come before the first field is set, since it would wipe that field again.
  std::memset(request, 0, sizeof(LoadRequest));
  XWD_SET_FIELD(request, LoadRequest, fileName, &fileName);
  XWD_SET_FIELD(request, LoadRequest, bitmap, &bitmap);
  XWD_SET_FIELD(request, LoadRequest, rowCallback, &rowCallback);
  XWD_SET_FIELD(request, LoadRequest, userData, &userData);
  XWD_SET_FIELD(request, LoadRequest, hostContext, &hostContext);
  return statusOk;
}

extern "C" Status xwdHostSaveRequestInit(SaveRequest* request, const char* fileName,
                                         HostBitmap* source, int32_t bitsPerPixel,
                                         int32_t formatCode, PrepareSave prepareSave,
                                         FetchSaveRow fetchSaveRow, FinishSave finishSave) {
  if (request == nullptr)
    return statusNullArgument;
  std::memset(request, 0, sizeof(SaveRequest));
  XWD_SET_FIELD(request, SaveRequest, fileName, &fileName);
  XWD_SET_FIELD(request, SaveRequest, bitmap, &source);
  XWD_SET_FIELD(request, SaveRequest, bitsPerPixel, &bitsPerPixel);
  XWD_SET_FIELD(request, SaveRequest, formatCode, &formatCode);
  XWD_SET_FIELD(request, SaveRequest, prepareSave, &prepareSave);
  XWD_SET_FIELD(request, SaveRequest, finishSave, &finishSave);
  XWD_SET_FIELD(request, SaveRequest, fetchSaveRow, &fetchSaveRow);
  return statusOk;
}

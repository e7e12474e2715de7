// The module's rows handed on as delivered, once checked.
#include "module_rows.h"
#include "picture_check.h"
#include "picture_error.h"
#include "status_names.h"

namespace xwdpicture {

namespace {

struct DeliveredLoad {
  XwdPictureDeliveredSink sink;
  void* context;
  uint64_t bytes;
};

Status handOn(void* context, HostBitmap* /*bitmap*/, uint32_t rowIndex, const uint8_t* row) {
  auto* load = static_cast<DeliveredLoad*>(context);
  return load->sink(load->context, rowIndex, row, load->bytes);
}

}  // namespace

}  // namespace xwdpicture

extern "C" Status xwdPictureLoadDeliveredRows(XwdPicture* picture, const XwdPictureLimits* limits,
                                              XwdPictureDeliveredSink sink, void* context,
                                              XwdPictureLoadResult* result,
                                              XwdPictureError* error) {
  using namespace xwdpicture;
  clearError(error);
  if (picture == nullptr || sink == nullptr)
    return failWith(error, statusNullArgument);
  const XwdPictureDescription& d = picture->description;
  Status status = checkDescription(d, limits, error);
  if (status != statusOk)
    return status;
  DeliveredLoad load{sink, context, d.deliveredRowBytes};
  uint32_t rows = 0;
  status = loadModuleRows(picture, RowHandler{handOn, &load}, &rows, error);
  if (result != nullptr)
    *result = XwdPictureLoadResult{0, rows, d.notes};
  return status;
}

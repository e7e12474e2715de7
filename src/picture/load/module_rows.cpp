#include "module_rows.h"

#include "picture_error.h"
#include "status_names.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdpicture {

namespace {

using ull = unsigned long long;

struct RowsLoad {
  const XwdPictureDescription* description;
  const XwdHostLoadScope* scope;
  RowHandler handler;
  uint32_t rows;
  uint64_t shortRoom;  // the room of a row found too short, else 0
};

Status takeRow(uint64_t /*hostContext*/, HostBitmap* bitmap, const uint8_t* row, uint32_t /*flags*/,
               int32_t rowIndex, int32_t rowCount, uint64_t userData) {
  auto* load = reinterpret_cast<RowsLoad*>(uintptr_t(userData));
  if (row == nullptr)
    return statusNullArgument;
  if (rowCount != 1 || rowIndex < 0 || uint32_t(rowIndex) >= load->description->height)
    return statusBadFormat;
  // The row must lie whole in a block the module holds, or it is not the
  // row the description promises.
  uint64_t room = 0;
  xwdHostLoadScopeRoom(load->scope, row, &room);
  if (room < load->description->deliveredRowBytes) {
    load->shortRoom = room > 0 ? room : 1;
    return statusInconsistentHeader;
  }
  ++load->rows;
  return load->handler.row(load->handler.context, bitmap, uint32_t(rowIndex), row);
}

}  // namespace

Status loadModuleRows(XwdPicture* picture, RowHandler handler, uint32_t* rows,
                      XwdPictureError* error) {
  const XwdPictureDescription& d = picture->description;
  *rows = 0;
  if (picture->module.load == nullptr)
    return failWith(error, statusNullArgument);
  // The bitmap only receives the palette; the rows go to the handler.
  HostBitmap* bitmap = nullptr;
  Status status = xwdHostBitmapCreate(0, 0, 0, 0, &bitmap);
  if (status != statusOk)
    return failWith(error, status);
  XwdHostLoadScope* scope = nullptr;
  status = beginPinnedScope(*picture, &scope);
  RowsLoad load{&d, scope, handler, 0, 0};
  LoadRequest request;
  if (status == statusOk)
    status = xwdHostLoadRequestInit(&request, picture->path.c_str(), bitmap, takeRow,
                                    uint64_t(uintptr_t(&load)), 0);
  if (status == statusOk)
    status = picture->module.load(&request);
  xwdHostLoadScopeEnd(scope);
  xwdHostBitmapDestroy(bitmap);
  *rows = load.rows;
  // A changed file explains any failure best; a file that did not change
  // and ended early is truncated.
  if (checkUnchanged(*picture, error) != statusOk)
    return statusFileChanged;
  if (load.shortRoom != 0)
    return fail(error, statusInconsistentHeader,
                "row %u was delivered in %llu bytes where its header gives %llu", load.rows,
                ull(load.shortRoom), ull(d.deliveredRowBytes));
  if (status == statusOk && load.rows < d.height)
    return fail(error, statusTruncated, "the file ends after %u of %u rows", load.rows, d.height);
  if (status == statusReadFailed)
    return fail(error, status, "the file cannot be read after %u of %u rows", load.rows, d.height);
  if (status != statusOk && error != nullptr && error->message[0] == '\0')
    return failWith(error, status);
  return status;
}

}  // namespace xwdpicture

#include <new>

#include "module_rows.h"
#include "picture_check.h"
#include "picture_error.h"
#include "status_names.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdpicture {

namespace {

// What the row handler needs: each delivered row goes straight into its RGB
// row, nothing is kept of the file's own pixels, nothing allocated per row.
struct RgbLoad {
  const XwdPictureDescription* description;
  XwdPictureRgbConverter* converter;  // version 6: made at the first row
  uint8_t* rgb;
  uint64_t stride;
  uint64_t undescribed;
  XwdPictureRowSink sink;  // when set, rgb holds one row, handed on
  void* sinkContext;
};

Status convertRow(void* context, HostBitmap* bitmap, uint32_t rowIndex, const uint8_t* row) {
  auto* load = static_cast<RgbLoad*>(context);
  if (load->converter == nullptr) {
    // The version 6 reader gives the bitmap its palette before the first row.
    auto* palette = new (std::nothrow) XwdHostPaletteCopy;
    if (palette == nullptr)
      return statusNoMemory;
    Status status = xwdHostBitmapPalette(bitmap, palette);
    if (status == statusOk)
      status = xwdPictureRgbConverterCreate(load->description, palette, &load->converter);
    delete palette;
    if (status != statusOk)
      return status;
  }
  if (load->sink == nullptr)
    return xwdPictureRowToRgb(load->converter, row, load->rgb + uint64_t(rowIndex) * load->stride,
                              &load->undescribed);
  const Status status = xwdPictureRowToRgb(load->converter, row, load->rgb, &load->undescribed);
  return status == statusOk ? load->sink(load->sinkContext, rowIndex, load->rgb) : status;
}

// The load shared by both entries: checked, then rows into rgb or the sink.
Status loadRgb(XwdPicture* picture, const XwdPictureLimits* limits, RgbLoad* state,
               XwdPictureLoadResult* result, XwdPictureError* error) {
  const XwdPictureDescription& d = picture->description;
  Status status = checkDescription(d, limits, error);
  // Version 7 colours come from the header alone: made before the module runs.
  if (status == statusOk && d.formatCode == formatX11Dump) {
    status = xwdPictureRgbConverterCreate(&d, nullptr, &state->converter);
    if (status != statusOk)
      failWith(error, status);
  }
  uint32_t rows = 0;
  if (status == statusOk)
    status = loadModuleRows(picture, RowHandler{convertRow, state}, &rows, error);
  xwdPictureRgbConverterDestroy(state->converter);
  state->converter = nullptr;
  if (result != nullptr)
    *result = XwdPictureLoadResult{state->undescribed, rows, d.notes};
  return status;
}

}  // namespace

}  // namespace xwdpicture

extern "C" Status xwdPictureLoadRgb(XwdPicture* picture, const XwdPictureLimits* limits,
                                    uint8_t* rgb, uint64_t stride, XwdPictureLoadResult* result,
                                    XwdPictureError* error) {
  using namespace xwdpicture;
  clearError(error);
  if (picture == nullptr || rgb == nullptr)
    return failWith(error, statusNullArgument);
  if (stride < uint64_t(picture->description.width) * 3)
    return fail(error, statusBadFormat, "rows of %llu bytes cannot hold %u pixels of RGB",
                static_cast<unsigned long long>(stride), picture->description.width);
  RgbLoad state{&picture->description, nullptr, rgb, stride, 0, nullptr, nullptr};
  return loadRgb(picture, limits, &state, result, error);
}

extern "C" Status xwdPictureLoadRgbRows(XwdPicture* picture, const XwdPictureLimits* limits,
                                        XwdPictureStart start, XwdPictureRowSink sink,
                                        void* context, XwdPictureLoadResult* result,
                                        XwdPictureError* error) {
  using namespace xwdpicture;
  clearError(error);
  if (picture == nullptr || sink == nullptr)
    return failWith(error, statusNullArgument);
  const XwdPictureDescription& d = picture->description;
  // Checked before the row is allocated, and before the caller is told.
  Status status = checkDescription(d, limits, error);
  if (status != statusOk)
    return status;
  if (start != nullptr) {
    status = start(context, d.width, d.height);
    if (status != statusOk)
      return failWith(error, status);
  }
  uint8_t* row = new (std::nothrow) uint8_t[uint64_t(d.width) * 3 + 1];
  if (row == nullptr)
    return failWith(error, statusNoMemory);
  RgbLoad state{&d, nullptr, row, 0, 0, sink, context};
  status = loadRgb(picture, limits, &state, result, error);
  delete[] row;
  return status;
}

#include <new>

#include "xwdpicture/pixel_description.h"

namespace {

// What the row callback needs; reached through the request's userData.
struct RgbLoad {
  const XwdPictureDescription* description;
  XwdPictureRgbConverter* converter;  // version 6: made at the first row
  uint8_t* rgb;
  uint64_t stride;
  uint64_t undescribed;
  uint32_t rows;
  XwdPictureRowSink sink;  // when set, rgb holds one row, handed on
  void* sinkContext;
};

// Each delivered row goes straight into its RGB row: nothing is kept of the
// file's own pixels, and nothing is allocated per row.
Status storeRgbRow(uint64_t /*hostContext*/, HostBitmap* bitmap, const uint8_t* row,
                   uint32_t /*flags*/, int32_t rowIndex, int32_t rowCount, uint64_t userData) {
  auto* load = reinterpret_cast<RgbLoad*>(uintptr_t(userData));
  if (row == nullptr)
    return statusNullArgument;
  if (rowCount != 1 || rowIndex < 0 || uint32_t(rowIndex) >= load->description->height)
    return statusBadFormat;
  if (load->converter == nullptr) {
    // The reader gives the bitmap its palette before the first row.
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
  ++load->rows;
  if (load->sink == nullptr)
    return xwdPictureRowToRgb(load->converter, row, load->rgb + uint64_t(rowIndex) * load->stride,
                              &load->undescribed);
  const Status status = xwdPictureRowToRgb(load->converter, row, load->rgb, &load->undescribed);
  return status == statusOk ? load->sink(load->sinkContext, uint32_t(rowIndex), load->rgb) : status;
}

// The load shared by both entries: rows into state's rgb or through its sink.
Status loadRgb(FltLoadEntry load, const char* path, RgbLoad* state, XwdPictureRgbLoad* result) {
  const XwdPictureDescription* description = state->description;
  Status status = statusOk;
  // Version 7 colours come from the header alone: a header whose pixels
  // cannot be shown is refused before the module opens the file.
  if (description->formatCode == formatX11Dump)
    status = xwdPictureRgbConverterCreate(description, nullptr, &state->converter);
  else if (description->problem[0] != '\0')
    status = xwdPictureStatusInconsistentHeader;
  // The bitmap only receives the palette; the rows go to rgb.
  HostBitmap* bitmap = nullptr;
  if (status == statusOk)
    status = xwdHostBitmapCreate(0, 0, 0, 0, &bitmap);
  LoadRequest request;
  if (status == statusOk)
    status =
        xwdHostLoadRequestInit(&request, path, bitmap, storeRgbRow, uint64_t(uintptr_t(state)), 0);
  if (status == statusOk)
    status = load(&request);
  if (status == statusOk && state->rows < description->height)
    status = xwdPictureStatusTruncated;
  xwdHostBitmapDestroy(bitmap);
  xwdPictureRgbConverterDestroy(state->converter);
  state->converter = nullptr;
  if (result != nullptr) {
    result->undescribedPixels = state->undescribed;
    result->rowsDelivered = state->rows;
  }
  return status;
}

}  // namespace

extern "C" Status xwdPictureLoadRgb(FltLoadEntry load, const char* path,
                                    const XwdPictureDescription* description, uint8_t* rgb,
                                    uint64_t stride, XwdPictureRgbLoad* result) {
  if (load == nullptr || path == nullptr || description == nullptr || rgb == nullptr)
    return statusNullArgument;
  if (stride < uint64_t(description->width) * 3)
    return statusBadFormat;
  RgbLoad state{description, nullptr, rgb, stride, 0, 0, nullptr, nullptr};
  return loadRgb(load, path, &state, result);
}

extern "C" Status xwdPictureLoadRgbRows(FltLoadEntry load, const char* path,
                                        const XwdPictureDescription* description,
                                        XwdPictureRowSink sink, void* context,
                                        XwdPictureRgbLoad* result) {
  if (load == nullptr || path == nullptr || description == nullptr || sink == nullptr)
    return statusNullArgument;
  uint8_t* row = new (std::nothrow) uint8_t[uint64_t(description->width) * 3 + 1];
  if (row == nullptr)
    return statusNoMemory;
  RgbLoad state{description, nullptr, row, 0, 0, 0, sink, context};
  const Status status = loadRgb(load, path, &state, result);
  delete[] row;
  return status;
}

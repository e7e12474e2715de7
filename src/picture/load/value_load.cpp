// Files of one byte a pixel loaded as the pixel values themselves with the
// colour of each of the 256 values, rather than as RGB: a screen of 8 bits
// becomes a palette image without a colour being looked up per pixel. Each
// value's colour is the converter's own for that value, so the picture is
// the RGB load's.
#include <cstring>
#include <new>
#include <vector>

#include "module_rows.h"
#include "picture_check.h"
#include "picture_error.h"
#include "status_names.h"

namespace xwdpicture {

namespace {

// A byte a pixel: 8-bit ZPixmap rows without padding, or 8 planes merged
// into rows of exactly the width.
bool loadsAsValues(const XwdPictureDescription& d) {
  const bool bytePixels = (d.layout == xwdPictureLayoutZPixmap && d.bitsPerPixel == 8) ||
                          (d.layout == xwdPictureLayoutXYPixmap && d.depth == 8);
  return d.formatCode == formatX11Dump && d.problem[0] == '\0' && bytePixels && d.depth <= 8 &&
         d.deliveredRowBytes == d.width;
}

// The colour of every value, converted from rows that hold each value in
// turn; a value the colormap lacks shows up as undescribed.
Status valueColours(const XwdPictureDescription& description, XwdPictureValueColours* colours) {
  XwdPictureRgbConverter* converter = nullptr;
  Status status = xwdPictureRgbConverterCreate(&description, nullptr, &converter);
  if (status != statusOk)
    return status;
  const size_t width = description.width;
  std::vector<uint8_t> row, rgb;
  try {
    row.resize(width);
    rgb.resize(width * 3);
  } catch (const std::bad_alloc&) {
    xwdPictureRgbConverterDestroy(converter);
    return statusNoMemory;
  }
  // Values x, x + width, ... in one row each; then, only if some value is
  // undescribed, each value alone to tell which.
  uint64_t undescribed = 0;
  for (uint32_t first = 0; first < 256 && status == statusOk; first += uint32_t(width)) {
    for (size_t x = 0; x < width; ++x)
      row[x] = uint8_t(first + x);
    status = xwdPictureRowToRgb(converter, row.data(), rgb.data(), &undescribed);
    for (size_t x = 0; x < width && first + x < 256; ++x)
      std::memcpy(colours->rgb[first + x], &rgb[3 * x], 3);
  }
  for (uint32_t value = 0; value < 256 && undescribed > 0 && status == statusOk; ++value) {
    uint64_t missing = 0;
    std::memset(row.data(), int(value), width);
    status = xwdPictureRowToRgb(converter, row.data(), rgb.data(), &missing);
    colours->undescribed[value] = missing > 0;
  }
  xwdPictureRgbConverterDestroy(converter);
  return status;
}

struct ValueLoad {
  uint8_t* values;
  uint64_t stride;
  uint32_t width;
  const XwdPictureValueColours* colours;
  uint64_t undescribed;
};

Status storeValues(void* context, HostBitmap* /*bitmap*/, uint32_t rowIndex, const uint8_t* row) {
  auto* load = static_cast<ValueLoad*>(context);
  uint8_t* out = load->values + uint64_t(rowIndex) * load->stride;
  std::memcpy(out, row, load->width);
  for (uint32_t x = 0; x < load->width; ++x)
    load->undescribed += load->colours->undescribed[out[x]];
  return statusOk;
}

}  // namespace

}  // namespace xwdpicture

extern "C" Status xwdPictureHasValues(const XwdPicture* picture, int32_t* loads) {
  if (picture == nullptr || loads == nullptr)
    return statusNullArgument;
  *loads = xwdpicture::loadsAsValues(picture->description) ? 1 : 0;
  return statusOk;
}

extern "C" Status xwdPictureLoadValues(XwdPicture* picture, const XwdPictureLimits* limits,
                                       uint8_t* values, uint64_t stride,
                                       XwdPictureValueColours* colours,
                                       XwdPictureLoadResult* result, XwdPictureError* error) {
  using namespace xwdpicture;
  clearError(error);
  if (picture == nullptr || values == nullptr || colours == nullptr)
    return failWith(error, statusNullArgument);
  const XwdPictureDescription& d = picture->description;
  Status status = checkDescription(d, limits, error);
  if (status != statusOk)
    return status;
  if (!loadsAsValues(d))
    return fail(error, statusFormatUnsupported,
                "only version 7 files of one byte a pixel load as values");
  if (stride < d.width)
    return fail(error, statusBadFormat, "rows of %llu bytes cannot hold %u values",
                static_cast<unsigned long long>(stride), d.width);
  *colours = XwdPictureValueColours{};
  status = valueColours(d, colours);
  if (status != statusOk)
    return failWith(error, status);
  ValueLoad load{values, stride, d.width, colours, 0};
  uint32_t rows = 0;
  status = loadModuleRows(picture, RowHandler{storeValues, &load}, &rows, error);
  if (result != nullptr)
    *result = XwdPictureLoadResult{load.undescribed, rows, d.notes};
  return status;
}

#include "xwd_values.h"

#include <cstring>
#include <new>
#include <vector>

#include "image_limits.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdpicture/pixel_description.h"

namespace xwdpicture {

namespace {

// The colour of every value, converted by the host from rows that hold
// each value in turn; a value the colormap lacks shows up as undescribed.
Status valueColours(const XwdPictureDescription& description, XwdValueImage* image) {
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
      std::memcpy(image->colours[first + x], &rgb[3 * x], 3);
  }
  for (uint32_t value = 0; value < 256 && undescribed > 0 && status == statusOk; ++value) {
    uint64_t missing = 0;
    std::memset(row.data(), int(value), width);
    status = xwdPictureRowToRgb(converter, row.data(), rgb.data(), &missing);
    image->undescribed[value] = missing > 0;
  }
  xwdPictureRgbConverterDestroy(converter);
  return status;
}

// Every delivered row in its place, one at a time, counted.
struct ValueLoad {
  uint32_t rows = 0;
};

Status storeValueRow(uint64_t hostContext, HostBitmap* bitmap, const uint8_t* row, uint32_t flags,
                     int32_t rowIndex, int32_t rowCount, uint64_t userData) {
  if (rowCount != 1)
    return statusBadFormat;
  const Status status =
      xwdHostStoreRow(hostContext, bitmap, row, flags, rowIndex, rowCount, uint64_t{0});
  if (status == statusOk)
    ++reinterpret_cast<ValueLoad*>(uintptr_t(userData))->rows;
  return status;
}

}  // namespace

int32_t decodeXwdValues(const XwdModule& module, const char* path, XwdValueImage* image,
                        XwdDecodeReport* report) {
  if (module.load == nullptr || module.info == nullptr || path == nullptr || image == nullptr)
    return statusNullArgument;
  *image = XwdValueImage{};
  // What fltInfo says first, as the RGB decode asks it.
  XwdInfo info;
  Status status = describeXwd(module, path, &info);
  if (status != statusOk)
    return status;
  FileHandle file = hkOpen(path, hkOpenRead, hkPermissionRead);
  if (file == XWD_NO_FILE)
    return statusOpenFailed;
  XwdPictureDescription description{};
  status = xwdPictureDescribe(file, &description);
  hkClose(file);
  // A byte a pixel: 8-bit ZPixmap rows without padding, or 8 planes merged
  // into rows of exactly the width (a width of a multiple of 32).
  const bool bytePixels =
      (description.layout == xwdPictureLayoutZPixmap && description.bitsPerPixel == 8) ||
      (description.layout == xwdPictureLayoutXYPixmap && description.depth == 8);
  if (status == statusOk &&
      (description.formatCode != formatX11Dump || description.problem[0] != '\0' || !bytePixels ||
       description.depth > 8 || description.deliveredRowBytes != description.width))
    status = statusFormatUnsupported;
  XwdDecodeReport seen;
  seen.notes = description.notes;
  if (status == statusOk)
    status = checkImageSize(description.width, description.height);
  if (status == statusOk)
    status = valueColours(description, image);
  const uint32_t width = description.width, height = description.height;
  xwdPictureDescriptionRelease(&description);  // clears it
  HostBitmap* made = nullptr;
  if (status == statusOk)
    status = xwdHostBitmapCreate(int32_t(width), int32_t(height), 8, int32_t(width), &made);
  image->bitmap.reset(made);
  if (status == statusOk) {
    image->width = width;
    image->height = height;
    ValueLoad load;
    LoadRequest request;
    status = xwdHostLoadRequestInit(&request, path, image->bitmap.get(), storeValueRow,
                                    uint64_t(uintptr_t(&load)), 0);
    if (status == statusOk)
      status = module.load(&request);
    if (status == statusOk && load.rows < image->height)
      status = statusTruncated;
  }
  const uint8_t* values =
      image->bitmap != nullptr ? xwdHostBitmapPixels(image->bitmap.get()) : nullptr;
  if (status == statusOk)
    status = countValueColours(values, size_t(image->width) * image->height, image->colours,
                               &image->census);
  if (status == statusOk && report != nullptr) {
    for (uint32_t v = 0; v < 256; ++v)
      if (image->undescribed[v])
        seen.undescribedPixels += image->census.counts[v];
    *report = seen;
  }
  if (status != statusOk)
    xwdValueImageRelease(image);
  return status;
}

Status xwdValueImageRelease(XwdValueImage* image) {
  if (image == nullptr)
    return statusNullArgument;
  *image = XwdValueImage{};
  return statusOk;
}

}  // namespace xwdpicture

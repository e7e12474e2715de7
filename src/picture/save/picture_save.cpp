// Saving a caller's RGB image as XWD: the one default depth, the one account
// of what a depth loses, the one save.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "palette_quantize.h"
#include "picture_check.h"
#include "picture_error.h"
#include "rgb565.h"
#include "status_names.h"
#include "xwd_encode.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdpicture {

namespace {

// The caller's pixels as a view without padding: the rows themselves when
// they follow each other, else a copy of them.
Status viewOf(const XwdPictureRgbImage& image, std::vector<uint8_t>* copy, RgbView* view) {
  const uint64_t row = uint64_t(image.width) * 3;
  if (image.rgb == nullptr || image.stride < row)
    return statusBadFormat;
  const uint64_t bytes = row * image.height;  // both below 2^32: no overflow
  if (bytes > SIZE_MAX / 2)
    return statusNoMemory;
  if (image.stride == row || image.height <= 1) {
    *view = RgbView{image.width, image.height, {image.rgb, size_t(bytes)}};
    return statusOk;
  }
  try {
    copy->resize(size_t(bytes));
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(copy->data() + y * row, image.rgb + y * image.stride, size_t(row));
  *view = RgbView{image.width, image.height, *copy};
  return statusOk;
}

bool moreColoursThan(const RgbView& image, uint32_t limit) {
  std::vector<uint32_t> colours;
  try {
    return !distinctColors(image, limit, &colours);
  } catch (const std::bad_alloc&) {
    return true;  // too many to count is more than any palette
  }
}

bool all565(const RgbView& image) {
  for (size_t k = 0; k + 2 < image.rgb.size(); k += 3) {
    const uint8_t* c = &image.rgb[k];
    if (widen5(narrow5(c[0])) != c[0] || widen6(narrow6(c[1])) != c[1] ||
        widen5(narrow5(c[2])) != c[2])
      return false;
  }
  return true;
}

// What writing at bitsPerPixel loses, as bits and one line.
uint32_t colourLoss(const RgbView& image, int32_t bitsPerPixel, bool dither, std::string* text) {
  text->clear();
  const std::string how = dither ? " (error-diffused)" : "";
  if (bitsPerPixel >= 1 && bitsPerPixel <= 8) {
    const uint32_t palette = uint32_t(1) << bitsPerPixel;
    if (!moreColoursThan(image, palette))
      return 0;
    const std::string count = std::to_string(palette);
    *text = "more than " + count + " colours: reduced to " +
            (bitsPerPixel == 1 ? std::string("black and white") : "a palette of " + count) + how +
            " at " + std::to_string(bitsPerPixel) + " bit" + (bitsPerPixel == 1 ? "" : "s") +
            " a pixel";
    return bitsPerPixel == 1 ? xwdPictureLossBlackWhite : xwdPictureLossPalette;
  }
  if (bitsPerPixel == 16 && !all565(image)) {
    *text = "colours rounded to the 5-6-5 levels of 16 bits a pixel";
    return xwdPictureLoss565;
  }
  return 0;
}

// What every save checks before it looks at a pixel: the version and the size.
Status checkSave(const XwdPictureSaveOptions& options, uint32_t width, uint32_t height,
                 const XwdPictureLimits* limits, XwdPictureError* error) {
  if (options.formatCode != formatX11Dump && options.formatCode != formatX10Dump)
    return fail(error, statusFormatUnsupported,
                "format %d is neither version 7 (%d) nor version 6 (%d)", options.formatCode,
                formatX11Dump, formatX10Dump);
  return xwdPictureCheckSize(width, height, limits, error);
}

// A save the system refused says why: the host kernel's file services leave
// the reason in errno, which the caller cleared before the save.
Status saveFailure(XwdPictureError* error, Status status, int reason) {
  if (reason != 0 && status == statusCreateFailed)
    return fail(error, status, "the file cannot be created: %s", std::strerror(reason));
  if (reason != 0 && status == statusWriteFailed)
    return fail(error, status, "the file cannot be written: %s", std::strerror(reason));
  return failWith(error, status);
}

bool depthWritten(int32_t formatCode, int32_t bits) {
  if (formatCode == formatX11Dump)
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  return bits == 1 || bits == 4 || bits == 8;
}

}  // namespace

}  // namespace xwdpicture

extern "C" Status xwdPictureDefaultDepth(const XwdPictureRgbImage* image, int32_t formatCode,
                                         int32_t* bitsPerPixel) {
  using namespace xwdpicture;
  if (image == nullptr || bitsPerPixel == nullptr)
    return statusNullArgument;
  std::vector<uint8_t> copy;
  RgbView view;
  const Status status = viewOf(*image, &copy, &view);
  if (status == statusOk)
    *bitsPerPixel = defaultXwdDepth(view, formatCode);
  return status;
}

extern "C" Status xwdPictureColourLoss(const XwdPictureRgbImage* image, int32_t bitsPerPixel,
                                       int32_t dither, uint32_t* losses, char* text,
                                       uint64_t bytes) {
  using namespace xwdpicture;
  if (image == nullptr || losses == nullptr)
    return statusNullArgument;
  std::vector<uint8_t> copy;
  RgbView view;
  const Status status = viewOf(*image, &copy, &view);
  if (status != statusOk)
    return status;
  std::string line;
  *losses = colourLoss(view, bitsPerPixel, dither != 0, &line);
  if (text != nullptr && bytes > 0)
    std::snprintf(text, size_t(bytes < 4096 ? bytes : 4096), "%s", line.c_str());
  return statusOk;
}

extern "C" Status xwdPictureSaveRgb(const XwdModule* module, const XwdPictureRgbImage* image,
                                    const char* path, const XwdPictureSaveOptions* options,
                                    const XwdPictureLimits* limits, XwdPictureSaveResult* result,
                                    XwdPictureError* error) {
  using namespace xwdpicture;
  clearError(error);
  if (module == nullptr || module->save == nullptr || image == nullptr || path == nullptr ||
      options == nullptr)
    return failWith(error, statusNullArgument);
  Status status = checkSave(*options, image->width, image->height, limits, error);
  if (status != statusOk)
    return status;
  if (image->rgb == nullptr || image->stride < uint64_t(image->width) * 3)
    return fail(error, statusBadFormat, "rows of %llu bytes cannot hold %u pixels of RGB",
                static_cast<unsigned long long>(image->stride), image->width);
  std::vector<uint8_t> copy;
  RgbView view;
  status = viewOf(*image, &copy, &view);
  if (status != statusOk)
    return failWith(error, status);
  const int32_t bits = options->bitsPerPixel != 0 ? options->bitsPerPixel
                                                  : defaultXwdDepth(view, options->formatCode);
  if (!depthWritten(options->formatCode, bits))
    return fail(error, statusBadBitsPerPixel, "version %d files are not written at %d bits a pixel",
                options->formatCode == formatX11Dump ? 7 : 6, bits);
  std::string line;
  const uint32_t losses = colourLoss(view, bits, options->dither != 0, &line);
  EncodeOptions encode;
  encode.formatCode = options->formatCode;
  encode.bitsPerPixel = bits;
  encode.dither = options->dither != 0;
  errno = 0;
  status = encodeXwd(*module, view, path, encode);
  if (status != statusOk)
    return saveFailure(error, status, errno);
  if (result != nullptr) {
    result->bitsPerPixel = bits;
    result->losses = losses;
    std::snprintf(result->lossText, sizeof result->lossText, "%s", line.c_str());
  }
  return statusOk;
}

namespace xwdpicture {

namespace {

struct BitmapDestroy {
  void operator()(HostBitmap* bitmap) const { xwdHostBitmapDestroy(bitmap); }
};

// The values and their palette as a bitmap the host's as-is callbacks hand
// the module unchanged. A version 6 row is read in 32-bit units, so it is
// padded to them; a version 7 row of 8 bits carries no padding.
Status saveValuesAsIs(const XwdModule& module, const XwdPictureValueImage& image, const char* path,
                      int32_t formatCode) {
  const uint64_t line =
      formatCode == formatX11Dump ? image.width : (uint64_t(image.width) + 3) / 4 * 4;
  HostBitmap* made = nullptr;
  Status status =
      xwdHostBitmapCreate(int32_t(image.width), int32_t(image.height), 8, int32_t(line), &made);
  if (status != statusOk)
    return status;
  const std::unique_ptr<HostBitmap, BitmapDestroy> bitmap(made);
  uint8_t* pixels = xwdHostBitmapPixels(bitmap.get());
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(pixels + y * line, image.values + y * image.stride, image.width);
  ColorQuad quads[256] = {};
  for (uint32_t k = 0; k < image.colourCount; ++k)
    quads[k] =
        ColorQuad{image.colours[3 * k + 2], image.colours[3 * k + 1], image.colours[3 * k], 0};
  status = xwdHostBitmapSetPalette(bitmap.get(), quads, 256);
  // On the heap: the record is nearly a kilobyte.
  auto* request = new (std::nothrow) SaveRequest{};
  if (request == nullptr)
    return statusNoMemory;
  if (status == statusOk)
    status =
        xwdHostSaveRequestInit(request, path, bitmap.get(), 8, formatCode, xwdHostPrepareSaveAsIs,
                               xwdHostFetchRowAsIs, xwdHostFinishSaveAsIs);
  if (status == statusOk)
    status = module.save(request);
  delete request;
  return status;
}

}  // namespace

}  // namespace xwdpicture

extern "C" Status xwdPictureSaveValues(const XwdModule* module, const XwdPictureValueImage* image,
                                       const char* path, const XwdPictureSaveOptions* options,
                                       const XwdPictureLimits* limits, XwdPictureSaveResult* result,
                                       XwdPictureError* error) {
  using namespace xwdpicture;
  clearError(error);
  if (module == nullptr || module->save == nullptr || image == nullptr || path == nullptr ||
      options == nullptr || image->values == nullptr || image->colours == nullptr)
    return failWith(error, statusNullArgument);
  Status status = checkSave(*options, image->width, image->height, limits, error);
  if (status != statusOk)
    return status;
  if (image->stride < image->width)
    return fail(error, statusBadFormat, "rows of %llu bytes cannot hold %u values",
                static_cast<unsigned long long>(image->stride), image->width);
  if (image->colourCount < 1 || image->colourCount > 256)
    return fail(error, statusBadFormat, "a palette of %u colours (1 to 256 are written)",
                image->colourCount);
  for (uint32_t y = 0; y < image->height; ++y) {
    const uint8_t* row = image->values + y * image->stride;
    for (uint32_t x = 0; x < image->width; ++x)
      if (row[x] >= image->colourCount)
        return fail(error, statusBadFormat,
                    "value %u at (%u, %u) has no colour: the palette has %u", row[x], x, y,
                    image->colourCount);
  }
  const uint32_t count = image->colourCount;
  int32_t bits = options->bitsPerPixel;
  if (bits == 0)
    bits = options->formatCode == formatX11Dump ? 8 : count <= 2 ? 1 : count <= 16 ? 4 : 8;
  if (bits == 8) {
    errno = 0;
    status = saveValuesAsIs(*module, *image, path, options->formatCode);
    if (status != statusOk)
      return saveFailure(error, status, errno);
    if (result != nullptr)
      *result = XwdPictureSaveResult{8, 0, {}};
    return statusOk;
  }
  // Any other depth: the colours, saved as an RGB image is.
  std::vector<uint8_t> rgb;
  try {
    rgb.resize(size_t(image->width) * image->height * 3);
  } catch (const std::bad_alloc&) {
    return failWith(error, statusNoMemory);
  }
  uint8_t* to = rgb.data();
  for (uint32_t y = 0; y < image->height; ++y) {
    const uint8_t* row = image->values + y * image->stride;
    for (uint32_t x = 0; x < image->width; ++x, to += 3)
      std::memcpy(to, image->colours + 3 * row[x], 3);
  }
  const XwdPictureRgbImage colours{image->width, image->height, uint64_t(image->width) * 3,
                                   rgb.data()};
  XwdPictureSaveOptions chosen = *options;
  chosen.bitsPerPixel = bits;
  return xwdPictureSaveRgb(module, &colours, path, &chosen, limits, result, error);
}

#include "xwd_encode.h"

#include <new>
#include <vector>

#include "owned_bitmap.h"
#include "palette_quantize.h"
#include "save_callbacks.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdpicture {

namespace {

bool validImage(const RgbView& image) {
  return image.width >= 1 && image.height >= 1 && image.width <= INT32_MAX &&
         image.height <= INT32_MAX && image.rgb.size() % 3 == 0 &&
         image.rgb.size() / 3 == uint64_t(image.width) * image.height;
}

// The 24-bit source bitmap of a save: the shape only, since the callbacks
// read the pixels from the RgbImage itself (SaveSettings.image).
Status makeSourceBitmap(const RgbView& image, HostBitmap** bitmap) {
  if (uint64_t(image.width) * 3 > INT32_MAX)
    return statusBadFormat;
  const int32_t line = int32_t(image.width * 3);
  return shapeBitmap(int32_t(image.width), int32_t(image.height), 24, line, bitmap);
}

}  // namespace

int32_t encodeXwd(const XwdModule& module, const RgbView& image, const char* path,
                  const EncodeOptions& options) {
  if (module.save == nullptr || path == nullptr)
    return statusNullArgument;
  if (!validImage(image))
    return statusBadFormat;
  HostBitmap* made = nullptr;
  Status status = makeSourceBitmap(image, &made);
  if (status != statusOk)
    return status;
  const OwnedBitmap source(made);

  SaveSettings settings;
  settings.formatCode = options.formatCode;
  settings.dither = options.dither;
  settings.image = &image;
  // On the heap: the record is nearly a kilobyte.
  auto* request = new (std::nothrow) SaveRequest{};
  if (request == nullptr)
    return statusNoMemory;
  status =
      xwdHostSaveRequestInit(request, path, source.get(), options.bitsPerPixel, options.formatCode,
                             toolPrepareSave, toolFetchSaveRow, toolFinishSave);
  if (status == statusOk) {
    const uint64_t param = uint64_t(uintptr_t(&settings));
    XWD_SET_FIELD(request, SaveRequest, convertParamA, &param);
    status = module.save(request);
  }
  delete request;
  return status;
}

int32_t defaultXwdDepth(const RgbView& image, int32_t formatCode) {
  const bool version6 = formatCode == formatX10Dump || formatCode == formatX10DumpAlt;
  std::vector<uint32_t> colors;
  bool fewColors = false;
  try {
    fewColors = distinctColors(image, 256, &colors);
  } catch (const std::bad_alloc&) {
    fewColors = false;
  }
  if (version6) {
    if (!fewColors)
      return 8;
    return colors.size() <= 2 ? 1 : colors.size() <= 16 ? 4 : 8;
  }
  // Every reader reads 8-bit palette files, and 32-bit ones are the only
  // true-colour depth whose header says where its channels are.
  return fewColors ? 8 : 32;
}

}  // namespace xwdpicture

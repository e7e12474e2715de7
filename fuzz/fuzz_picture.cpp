// The picture library's C interface as a door uses it: the input, written to
// a temporary file, is opened, described, checked under the default limits
// and under limits just below and at its size, and loaded every way the
// interface offers, each way agreeing with the others. Then an image (the
// decoded one, or one made from the input's bytes) is saved at a depth,
// version and dither drawn from the input, valid or not, and as values; a
// save that succeeded is opened again and must give back its size, and its
// pixels wherever the contract promises them. Choices come from the input's
// last bytes, so that the header at its start stays an XWD header.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "xwdfilter/xwdfilter.h"
#include "xwdpicture/picture.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "picture fuzz: %s\n", what);
  std::abort();
}

std::string scratchPath(const char* suffix) {
  return (std::filesystem::temp_directory_path() /
          ("xwdfuzz-picture-" + std::to_string(getpid()) + suffix))
      .string();
}

// Numbers drawn from the input's end backwards; zeros once it runs out.
struct Choices {
  const uint8_t* data;
  size_t left;
  uint8_t u8() { return left > 0 ? data[--left] : 0; }
};

// The statuses the interface documents, the module's and the library's.
bool documented(Status status) {
  switch (status) {
    case statusNoMemory:
    case statusWriteFailed:
    case statusReadFailed:
    case statusNoFileName:
    case statusBadFormat:
    case statusOpenFailed:
    case statusNullArgument:
    case statusCreateFailed:
    case statusFormatUnsupported:
    case statusBadBitsPerPixel:
    case xwdPictureStatusImageTooLarge:
    case xwdPictureStatusNotAnImage:
    case xwdPictureStatusTruncated:
    case xwdPictureStatusUnsupportedDepth:
    case xwdPictureStatusInconsistentHeader:
    case xwdPictureStatusBadImageData:
    case xwdPictureStatusSystemError:
      return true;
    default:
      return false;  // statusFileChanged too: nothing rewrites the file here
  }
}

// Every call's record: "" on success, else its status and a line.
void checkError(Status status, const XwdPictureError& error, const char* call) {
  if (std::memchr(error.message, 0, sizeof error.message) == nullptr) {
    std::fprintf(stderr, "picture fuzz: %s\n", call);
    fail("an error line without its terminating zero");
  }
  const bool ok = status == statusOk ? error.status == statusOk && error.message[0] == '\0'
                                     : error.status == status && error.message[0] != '\0';
  if (!ok || (status != statusOk && !documented(status))) {
    std::fprintf(stderr, "picture fuzz: %s gave %d, record %d \"%s\"\n", call, int(status),
                 int(error.status), error.message);
    fail("a status or error line against the contract");
  }
}

void mustBe(Status got, Status expected, const char* call) {
  if (got != expected) {
    std::fprintf(stderr, "picture fuzz: %s gave %d where %d was due\n", call, int(got),
                 int(expected));
    fail("a load that did not refuse as its check did");
  }
}

void readAll(const uint8_t* bytes, uint64_t count) {
  volatile uint32_t sum = 0;
  for (uint64_t k = 0; k < count; ++k)
    sum = sum + bytes[k];
}

void checkDescription(const XwdPictureDescription& d, const XwdPictureInfo& info) {
  if (std::memchr(d.windowName, 0, sizeof d.windowName) == nullptr ||
      std::memchr(d.problem, 0, sizeof d.problem) == nullptr ||
      std::memchr(info.compression, 0, sizeof info.compression) == nullptr)
    fail("a description's text without its terminating zero");
  for (const char* c = info.compression; *c != '\0'; ++c)
    if (*c < 0x20 || *c > 0x7E)
      fail("a compression name that is not ASCII");
  if (d.formatCode != formatX11Dump && d.formatCode != formatX10Dump)
    fail("a description of neither version");
  if (d.problem[0] == '\0' ? d.problemStatus != 0
                           : d.problemStatus != statusBadFormat &&
                                 d.problemStatus != xwdPictureStatusInconsistentHeader)
    fail("a problem status against its problem");
  if (d.colorCount > XWD_PICTURE_MAX_COLORS || (d.colorCount > 0 && d.colors == nullptr))
    fail("a colormap that is not there");
  readAll(reinterpret_cast<const uint8_t*>(d.colors), uint64_t(d.colorCount) * sizeof *d.colors);
}

// Limits at the picture's size, some of them one below it, or far above.
XwdPictureLimits limitsAround(const XwdPictureDescription& d, uint8_t choice, bool* below) {
  const uint64_t pixels = uint64_t(d.width) * d.height;
  uint64_t bytes = 0;
  if (__builtin_add_overflow(d.dataOffset, d.dataSize, &bytes))
    bytes = UINT64_MAX;
  XwdPictureLimits limits{d.width, d.height, pixels, bytes};
  if (choice & 16)
    return XwdPictureLimits{UINT32_MAX, UINT32_MAX, UINT64_MAX, UINT64_MAX};
  *below = false;
  if ((choice & 1) && limits.maxWidth > 0)
    --limits.maxWidth, *below = true;
  if ((choice & 2) && limits.maxHeight > 0)
    --limits.maxHeight, *below = true;
  if ((choice & 4) && limits.maxPixels > 0)
    --limits.maxPixels, *below = true;
  if ((choice & 8) && limits.maxBytes > 0)
    --limits.maxBytes, *below = true;
  return limits;
}

struct RowsSeen {
  const XwdPictureDescription* description;
  const uint8_t* rgb;  // the whole load's pixels to agree with, or null
  uint32_t starts = 0;
  uint32_t rows = 0;
};

Status startRows(void* context, uint32_t width, uint32_t height) {
  auto* seen = static_cast<RowsSeen*>(context);
  if (width != seen->description->width || height != seen->description->height ||
      seen->starts++ != 0 || seen->rows != 0)
    fail("a start that did not come once, first, with the size");
  return statusOk;
}

Status takeRgbRow(void* context, uint32_t rowIndex, const uint8_t* rgb) {
  auto* seen = static_cast<RowsSeen*>(context);
  const uint64_t bytes = uint64_t(seen->description->width) * 3;
  if (seen->starts != 1 || rowIndex >= seen->description->height)
    fail("an RGB row out of the image");
  readAll(rgb, bytes);
  if (seen->rgb != nullptr && std::memcmp(rgb, seen->rgb + rowIndex * bytes, bytes) != 0)
    fail("rows that differ from the whole load's");
  ++seen->rows;
  return statusOk;
}

Status takeDeliveredRow(void* context, uint32_t rowIndex, const uint8_t* row, uint64_t bytes) {
  auto* seen = static_cast<RowsSeen*>(context);
  if (rowIndex >= seen->description->height || bytes != seen->description->deliveredRowBytes)
    fail("a delivered row out of the image or of another length");
  readAll(row, bytes);
  ++seen->rows;
  return statusOk;
}

Status refuseRow(void*, uint32_t, const uint8_t*) {
  fail("a row from a load that was refused");
}
Status refuseDelivered(void*, uint32_t, const uint8_t*, uint64_t) {
  fail("a delivered row from a load that was refused");
}

// Every load, under limits its check refused, refuses the same way before
// it touches the caller's memory (one byte here, for any size).
void loadsRefuse(XwdPicture* picture, const XwdPictureLimits* limits, Status refused) {
  const XwdPictureDescription* d = nullptr;
  xwdPictureGetDescription(picture, &d);
  uint8_t byte = 0;
  XwdPictureError error;
  Status status =
      xwdPictureLoadRgb(picture, limits, &byte, uint64_t(d->width) * 3, nullptr, &error);
  checkError(status, error, "xwdPictureLoadRgb");
  mustBe(status, refused, "xwdPictureLoadRgb");
  RowsSeen seen{d, nullptr};
  status = xwdPictureLoadRgbRows(picture, limits, startRows, refuseRow, &seen, nullptr, &error);
  checkError(status, error, "xwdPictureLoadRgbRows");
  mustBe(status, refused, "xwdPictureLoadRgbRows");
  if (seen.starts != 0)
    fail("a start for a load that was refused");
  status = xwdPictureLoadDeliveredRows(picture, limits, refuseDelivered, nullptr, nullptr, &error);
  checkError(status, error, "xwdPictureLoadDeliveredRows");
  mustBe(status, refused, "xwdPictureLoadDeliveredRows");
  auto* colours = new XwdPictureValueColours;
  status = xwdPictureLoadValues(picture, limits, &byte, d->width, colours, nullptr, &error);
  delete colours;
  checkError(status, error, "xwdPictureLoadValues");
  mustBe(status, refused, "xwdPictureLoadValues");
}

// An image of 8-bit RGB, and the values it was loaded from when it was.
struct Decoded {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
  bool hasValues = false;
  std::vector<uint8_t> values;
  std::vector<uint8_t> palette;  // 256 x 3
};

// Every load of a picture whose check passed; *decoded gets the pixels when
// the RGB load succeeds.
void loadEveryWay(XwdPicture* picture, const XwdPictureLimits* limits, Decoded* decoded) {
  const XwdPictureDescription* d = nullptr;
  xwdPictureGetDescription(picture, &d);
  const uint64_t rowBytes = uint64_t(d->width) * 3;
  // Exactly what the check allowed, so that a byte beyond it shows.
  std::vector<uint8_t> rgb(size_t(rowBytes * d->height));
  XwdPictureLoadResult result{};
  XwdPictureError error;
  // Rows too short for the width are refused.
  Status status = xwdPictureLoadRgb(picture, limits, rgb.data(), rowBytes - 1, nullptr, &error);
  checkError(status, error, "xwdPictureLoadRgb with short rows");
  if (status == statusOk)
    fail("an RGB load into rows too short for it");
  const Status loaded = xwdPictureLoadRgb(picture, limits, rgb.data(), rowBytes, &result, &error);
  checkError(loaded, error, "xwdPictureLoadRgb");
  if (loaded == statusOk) {
    if (result.rowsDelivered != d->height || result.notes != d->notes ||
        result.undescribedPixels > uint64_t(d->width) * d->height)
      fail("an RGB load's result against its picture");
    readAll(rgb.data(), rgb.size());
  }

  RowsSeen seen{d, loaded == statusOk ? rgb.data() : nullptr};
  XwdPictureLoadResult rowsResult{};
  const Status rows =
      xwdPictureLoadRgbRows(picture, limits, startRows, takeRgbRow, &seen, &rowsResult, &error);
  checkError(rows, error, "xwdPictureLoadRgbRows");
  mustBe(rows, loaded, "xwdPictureLoadRgbRows after xwdPictureLoadRgb");
  if (rows == statusOk &&
      (seen.rows != d->height || rowsResult.undescribedPixels != result.undescribedPixels))
    fail("a row load that is not the whole load");

  RowsSeen delivered{d, nullptr};
  XwdPictureLoadResult deliveredResult{};
  const Status sent = xwdPictureLoadDeliveredRows(picture, limits, takeDeliveredRow, &delivered,
                                                  &deliveredResult, &error);
  checkError(sent, error, "xwdPictureLoadDeliveredRows");
  if (sent == statusOk &&
      (delivered.rows != d->height || deliveredResult.rowsDelivered != d->height))
    fail("a delivered load that missed rows");
  // Converting never fails a row the module delivered whole.
  if (sent != statusOk && loaded == statusOk)
    fail("delivered rows refused where their RGB load passed");

  int32_t hasValues = -1;
  if (xwdPictureHasValues(picture, &hasValues) != statusOk || (hasValues != 0 && hasValues != 1))
    fail("xwdPictureHasValues");
  std::vector<uint8_t> values(hasValues ? size_t(uint64_t(d->width) * d->height) : 1);
  auto* colours = new XwdPictureValueColours;
  if (hasValues) {
    status = xwdPictureLoadValues(picture, limits, values.data(), d->width - 1, colours, nullptr,
                                  &error);
    checkError(status, error, "xwdPictureLoadValues with short rows");
    if (status == statusOk)
      fail("a value load into rows too short for it");
  }
  XwdPictureLoadResult valueResult{};
  const Status valued = xwdPictureLoadValues(
      picture, limits, values.data(), hasValues ? d->width : 0, colours, &valueResult, &error);
  checkError(valued, error, "xwdPictureLoadValues");
  if (!hasValues) {
    // The stride of 0 is never looked at: such a file is refused first.
    mustBe(valued, statusFormatUnsupported, "xwdPictureLoadValues of a file without values");
  } else if (loaded == statusOk) {
    mustBe(valued, statusOk, "xwdPictureLoadValues where the RGB load passed");
    if (valueResult.undescribedPixels != result.undescribedPixels)
      fail("values with other undescribed pixels than their RGB load");
    for (size_t k = 0; k < values.size(); ++k)
      if (std::memcmp(colours->rgb[values[k]], &rgb[3 * k], 3) != 0)
        fail("a value whose colour is not its RGB load's");
  }
  if (loaded == statusOk) {
    decoded->width = d->width;
    decoded->height = d->height;
    decoded->rgb.swap(rgb);
    if (hasValues && valued == statusOk) {
      decoded->hasValues = true;
      decoded->values.swap(values);
      decoded->palette.assign(&colours->rgb[0][0], &colours->rgb[0][0] + 256 * 3);
    }
  }
  delete colours;
}

// Opens, describes, checks and loads the file at path.
void readPicture(const XwdModule& module, const char* path, Choices* choices, Decoded* decoded) {
  XwdPicture* picture = nullptr;
  XwdPictureError error;
  const Status opened = xwdPictureOpen(&module, path, &picture, &error);
  checkError(opened, error, "xwdPictureOpen");
  if (opened != statusOk) {
    if (picture != nullptr)
      fail("a picture from an open that failed");
    return;
  }
  const XwdPictureDescription* d = nullptr;
  XwdPictureInfo info{};
  if (xwdPictureGetDescription(picture, &d) != statusOk || d == nullptr ||
      xwdPictureGetInfo(picture, &info) != statusOk)
    fail("an open picture without its description");
  checkDescription(*d, info);

  const Status checked = xwdPictureCheck(picture, nullptr, &error);
  checkError(checked, error, "xwdPictureCheck");
  if (d->problem[0] != '\0')
    mustBe(checked, d->problemStatus, "xwdPictureCheck of a header with a problem");
  bool below = false;
  const XwdPictureLimits around = limitsAround(*d, choices->u8(), &below);
  const Status limited = xwdPictureCheck(picture, &around, &error);
  checkError(limited, error, "xwdPictureCheck with limits");
  if (checked == statusOk)
    mustBe(limited, below ? Status(xwdPictureStatusImageTooLarge) : Status(statusOk),
           "xwdPictureCheck with limits around the size");
  if (checked != statusOk)
    loadsRefuse(picture, nullptr, checked);
  if (limited != statusOk)
    loadsRefuse(picture, &around, limited);
  // Limits at the size, or above the defaults, let it load as far as its
  // check allows.
  if (limited == statusOk)
    loadEveryWay(picture, &around, decoded);
  else if (checked == statusOk)
    loadEveryWay(picture, nullptr, decoded);
  xwdPictureClose(picture);
}

bool expectedDepth(int32_t formatCode, int32_t bits) {
  if (formatCode == formatX11Dump)
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  return bits == 1 || bits == 4 || bits == 8;
}

XwdPictureSaveOptions saveOptions(Choices* choices) {
  static const int32_t depths[] = {0, 1, 4, 8, 16, 24, 32, 0, 8, 24, 2, 12, -1, 64};
  static const int32_t formats[] = {formatX11Dump, formatX10Dump, formatX11Dump,    formatX10Dump,
                                    formatX11Dump, formatX10Dump, formatX10DumpAlt, 0};
  XwdPictureSaveOptions options{};
  const uint8_t choice = choices->u8();
  options.formatCode = formats[choice % 8];
  options.dither = (choice >> 3) & 1;
  options.bitsPerPixel = depths[choices->u8() % 14];
  return options;
}

// The refusals a save may give, any of those that apply; none: it must pass.
struct Refusals {
  Status any[6];
  int count = 0;
  void add(Status status) { any[count++] = status; }
};

void mustRefuse(Status got, const Refusals& refusals, const char* call) {
  if (refusals.count == 0)
    return mustBe(got, statusOk, call);
  for (int k = 0; k < refusals.count; ++k)
    if (got == refusals.any[k])
      return;
  std::fprintf(stderr, "picture fuzz: %s gave %d where %d was due\n", call, int(got),
               int(refusals.any[0]));
  fail("a save that did not refuse as the contract says");
}

// The default limits, limits at the image's size, or one pixel below it;
// the refusals for the format and size.
const XwdPictureLimits* saveLimits(uint32_t width, uint32_t height, int32_t formatCode,
                                   uint8_t choice, XwdPictureLimits* storage, Refusals* refusals) {
  if (formatCode != formatX11Dump && formatCode != formatX10Dump)
    refusals->add(statusFormatUnsupported);
  if (width == 0 || height == 0)
    refusals->add(xwdPictureStatusBadImageData);
  const uint64_t pixels = uint64_t(width) * height;
  if (choice % 4 < 2)
    return nullptr;
  *storage = XwdPictureLimits{width, height, pixels, UINT64_MAX};
  if (choice % 4 == 3 && pixels > 0) {
    --storage->maxPixels;
    refusals->add(xwdPictureStatusImageTooLarge);
  }
  return storage;
}

// The saved file opened again: its size, and its pixels where they are
// promised. values, when given, are what a value load must give back.
void readBack(const XwdModule& module, const char* path, uint32_t width, uint32_t height,
              const uint8_t* rgb, bool exact, const uint8_t* values) {
  XwdPicture* picture = nullptr;
  XwdPictureError error;
  Status status = xwdPictureOpen(&module, path, &picture, &error);
  checkError(status, error, "xwdPictureOpen of a saved file");
  if (status != statusOk)
    fail("a saved file that does not open");
  const XwdPictureDescription* d = nullptr;
  xwdPictureGetDescription(picture, &d);
  if (d->width != width || d->height != height)
    fail("a saved file of another size");
  status = xwdPictureCheck(picture, nullptr, &error);
  checkError(status, error, "xwdPictureCheck of a saved file");
  if (status != statusOk)
    fail("a saved file that does not pass its check");
  const uint64_t bytes = uint64_t(width) * height * 3;
  std::vector<uint8_t> again(static_cast<size_t>(bytes));
  status = xwdPictureLoadRgb(picture, nullptr, again.data(), uint64_t(width) * 3, nullptr, &error);
  checkError(status, error, "xwdPictureLoadRgb of a saved file");
  if (status != statusOk)
    fail("a saved file that does not load");
  if (exact && std::memcmp(again.data(), rgb, size_t(bytes)) != 0)
    fail("saved and read again, the pixels differ");
  if (values != nullptr) {
    int32_t hasValues = 0;
    xwdPictureHasValues(picture, &hasValues);
    if (!hasValues)
      fail("values saved at 8 bits that do not load as values");
    std::vector<uint8_t> got(size_t(uint64_t(width) * height));
    auto* colours = new XwdPictureValueColours;
    status = xwdPictureLoadValues(picture, nullptr, got.data(), width, colours, nullptr, &error);
    delete colours;
    checkError(status, error, "xwdPictureLoadValues of a saved file");
    if (status != statusOk || std::memcmp(got.data(), values, got.size()) != 0)
      fail("saved values read again differ");
  }
  xwdPictureClose(picture);
}

uint32_t colourCount(const std::vector<uint8_t>& rgb, uint32_t stopAbove) {
  std::vector<uint32_t> seen;
  for (size_t k = 0; k + 2 < rgb.size() && seen.size() <= stopAbove; k += 3) {
    const uint32_t c = uint32_t(rgb[k]) << 16 | uint32_t(rgb[k + 1]) << 8 | rgb[k + 2];
    bool known = false;
    for (uint32_t s : seen)
      known = known || s == c;
    if (!known)
      seen.push_back(c);
  }
  return uint32_t(seen.size());
}

// Where the contract promises the pixels back: 24 and 32 bits always, 1, 4
// and 8 bits for no more colours than the depth holds, 16 bits when nothing
// was rounded.
bool keptExactly(const std::vector<uint8_t>& rgb, int32_t bits, uint32_t losses) {
  if (bits >= 24)
    return true;
  if (bits == 16)
    return losses == 0;
  return colourCount(rgb, 1u << bits) <= 1u << bits;
}

// The image's rows one after another.
std::vector<uint8_t> packedRgb(const XwdPictureRgbImage& image) {
  const size_t row = size_t(image.width) * 3;
  std::vector<uint8_t> packed(row * image.height);
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(packed.data() + y * row, image.rgb + y * image.stride, row);
  return packed;
}

void saveRgb(const XwdModule& module, XwdPictureRgbImage image, Choices* choices) {
  const std::string path = scratchPath(".saved");
  const XwdPictureSaveOptions options = saveOptions(choices);
  const uint8_t choice = choices->u8();
  Refusals refusals;
  XwdPictureLimits storage;
  const XwdPictureLimits* limits =
      saveLimits(image.width, image.height, options.formatCode, choice, &storage, &refusals);
  if ((choice & 4) && image.width > 0) {
    image.stride = uint64_t(image.width) * 3 - 1;
    refusals.add(statusBadFormat);
  }
  int32_t bits = options.bitsPerPixel;
  if (refusals.count == 0 && bits == 0 &&
      xwdPictureDefaultDepth(&image, options.formatCode, &bits) != statusOk)
    fail("xwdPictureDefaultDepth");
  if (refusals.count == 0 && !expectedDepth(options.formatCode, bits))
    refusals.add(statusBadBitsPerPixel);
  XwdPictureSaveResult result{};
  XwdPictureError error;
  const Status saved =
      xwdPictureSaveRgb(&module, &image, path.c_str(), &options, limits, &result, &error);
  checkError(saved, error, "xwdPictureSaveRgb");
  mustRefuse(saved, refusals, "xwdPictureSaveRgb");
  if (saved == statusOk) {
    uint32_t losses = 0;
    char text[XWD_PICTURE_MESSAGE_BYTES];
    if (result.bitsPerPixel != bits ||
        xwdPictureColourLoss(&image, bits, options.dither, &losses, text, sizeof text) !=
            statusOk ||
        losses != result.losses || std::strcmp(text, result.lossText) != 0 ||
        (losses == 0) != (result.lossText[0] == '\0'))
      fail("a save's result against its depth and loss report");
    const std::vector<uint8_t> packed = packedRgb(image);
    readBack(module, path.c_str(), image.width, image.height, packed.data(),
             keptExactly(packed, bits, result.losses), nullptr);
  }
  std::remove(path.c_str());
}

void saveValues(const XwdModule& module, XwdPictureValueImage image, Choices* choices) {
  const std::string path = scratchPath(".values");
  const XwdPictureSaveOptions options = saveOptions(choices);
  const uint8_t choice = choices->u8();
  Refusals refusals;
  XwdPictureLimits storage;
  const XwdPictureLimits* limits =
      saveLimits(image.width, image.height, options.formatCode, choice, &storage, &refusals);
  // The values packed, and their colours, to compare with.
  std::vector<uint8_t> values(size_t(image.width) * image.height);
  for (uint32_t y = 0; image.width > 0 && y < image.height; ++y)
    std::memcpy(values.data() + size_t(y) * image.width, image.values + y * image.stride,
                image.width);
  if ((choice & 4) && image.width > 0) {
    image.stride = image.width - 1;
    refusals.add(statusBadFormat);
  }
  bool inPalette = image.colourCount >= 1 && image.colourCount <= 256;
  for (size_t k = 0; inPalette && k < values.size(); ++k)
    inPalette = values[k] < image.colourCount;
  if (!inPalette)
    refusals.add(statusBadFormat);
  int32_t bits = options.bitsPerPixel;
  if (bits == 0)
    bits = options.formatCode == formatX11Dump ? 8
           : image.colourCount <= 2            ? 1
           : image.colourCount <= 16           ? 4
                                               : 8;
  if (refusals.count == 0 && !expectedDepth(options.formatCode, bits))
    refusals.add(statusBadBitsPerPixel);
  XwdPictureSaveResult result{};
  XwdPictureError error;
  const Status saved =
      xwdPictureSaveValues(&module, &image, path.c_str(), &options, limits, &result, &error);
  checkError(saved, error, "xwdPictureSaveValues");
  mustRefuse(saved, refusals, "xwdPictureSaveValues");
  if (saved == statusOk) {
    if (result.bitsPerPixel != bits)
      fail("a value save's result against its depth");
    std::vector<uint8_t> rgb(values.size() * 3);
    for (size_t k = 0; k < values.size(); ++k)
      std::memcpy(&rgb[3 * k], image.colours + 3 * values[k], 3);
    // At 8 bits the values and palette are written as they are.
    const bool exact = bits == 8 || keptExactly(rgb, bits, result.losses);
    const bool asValues = bits == 8 && options.formatCode == formatX11Dump;
    readBack(module, path.c_str(), image.width, image.height, rgb.data(), exact,
             asValues ? values.data() : nullptr);
  }
  std::remove(path.c_str());
}

// A small image of the input's own bytes, of few colours or many, now and
// then of no pixels.
void imageOfBytes(const uint8_t* data, size_t size, Choices* choices, Decoded* made) {
  made->width = choices->u8() % 25;
  made->height = 1 + choices->u8() % 24;
  static const uint8_t masks[] = {0xFF, 0xE0, 0xC0, 0x80, 0xF8, 0x00};
  const uint8_t mask = masks[choices->u8() % 6];
  made->rgb.resize(size_t(made->width) * made->height * 3 + 1);
  for (size_t k = 0; k < made->rgb.size(); ++k)
    made->rgb[k] = size > 0 ? uint8_t(data[k % size] & mask) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = scratchPath(".in");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    fail("cannot write the temporary file");
  if (size && std::fwrite(data, 1, size, file) != size)
    fail("cannot write the temporary file");
  std::fclose(file);

  // The module as a host sees it, but linked in rather than opened.
  const XwdModule module{nullptr, &fltInfo, &fltLoad, &fltSave, &VRAX_Load};
  Choices choices{data, size};
  Decoded decoded;
  readPicture(module, path.c_str(), &choices, &decoded);
  std::remove(path.c_str());

  // A decoded image is saved as a corner of at most 64 x 64 pixels, through
  // its own longer rows; anything else as an image of the input's bytes.
  if (decoded.width == 0)
    imageOfBytes(data, size, &choices, &decoded);
  const uint32_t width = decoded.width < 64 ? decoded.width : 64;
  const uint32_t height = decoded.height < 64 ? decoded.height : 64;
  const XwdPictureRgbImage image{width, height, uint64_t(decoded.width) * 3, decoded.rgb.data()};
  saveRgb(module, image, &choices);

  // Values: the loaded ones with their palette, or the input's bytes, with a
  // colour count that may leave some without a colour.
  std::vector<uint8_t> values, palette;
  uint64_t stride = width;
  if (decoded.hasValues) {
    stride = decoded.width;
    values.swap(decoded.values);
    palette.swap(decoded.palette);
  } else {
    values.resize(size_t(width) * height + 1);
    const uint32_t spread = 1 + choices.u8();
    for (size_t k = 0; k < values.size(); ++k)
      values[k] = size > 0 ? uint8_t(data[k % size] % spread) : 0;
    palette.resize(256 * 3);
    for (size_t k = 0; k < palette.size(); ++k)
      palette[k] = size > 0 ? data[(k * 7) % size] : uint8_t(k);
  }
  static const uint32_t counts[] = {256, 256, 16, 2, 1, 0, 257, 100};
  const uint8_t choice = choices.u8();
  const uint32_t count = choice < 8 ? counts[choice] : choice;
  // Loaded values are handed over as the corner of their own longer rows.
  const XwdPictureValueImage valueImage{width,         height, stride,
                                        values.data(), count,  palette.data()};
  saveValues(module, valueImage, &choices);
  return 0;
}

// xwdtool's loading path: the input, written to a temporary file, goes to the
// PNG or PNM reader when it looks like one and through decodeXwd, the
// reference host kernel and the linked-in entry points otherwise. A decoded
// image must have the size it claims; the pixels are read to the last byte.
// Every XWD input's description also drives a converter over one row.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "png_io.h"
#include "pnm_io.h"
#include "rgb_image.h"
#include "xwd_read.h"
#include "xwdfilter/xwdfilter.h"
#include "xwdpicture/pixel_description.h"

namespace {

const std::string& inputPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("xwdfuzz-" + std::to_string(getpid()) + ".in"))
          .string();
  return path;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "tool fuzz: %s\n", what);
  std::abort();
}

// The converter on its own, whatever the module makes of the file: a row of
// deliveredRowBytes bytes (here the input's own bytes) must give width x 3
// bytes and be read no further; a header with a problem gets no converter.
void convertOneRow(const char* path, const uint8_t* data, size_t size) {
  FileHandle file = hkOpen(path, hkOpenRead, hkPermissionRead);
  if (file == XWD_NO_FILE)
    fail("cannot open the temporary file");
  XwdPictureDescription description;
  const Status described = xwdPictureDescribe(file, &description);
  hkClose(file);
  if (described != statusOk)
    return;
  XwdPictureRgbConverter* converter = nullptr;
  const Status made = xwdPictureRgbConverterCreate(&description, nullptr, &converter);
  uint64_t end = 0;
  const bool fits = !__builtin_add_overflow(description.dataOffset, description.dataSize, &end) &&
                    end <= description.fileSize;
  if (description.problem[0] != '\0') {
    if (made != xwdPictureStatusInconsistentHeader || converter != nullptr)
      fail("a converter for a header with a problem");
  } else if (!fits) {
    // Nothing proportional to the header for a file that cannot hold it.
    if (made != xwdPictureStatusTruncated || converter != nullptr)
      fail("a converter for a file too short for its image");
  } else if (made != statusOk) {
    fail("no converter for a header without a problem");
  } else if (description.width <= (1u << 16) && description.deliveredRowBytes <= (1u << 20)) {
    std::vector<uint8_t> row(size_t(description.deliveredRowBytes));
    for (size_t k = 0; k < row.size() && size > 0; ++k)
      row[k] = data[k % size];
    std::vector<uint8_t> rgb(size_t(description.width) * 3);
    uint64_t undescribed = 0;
    if (xwdPictureRowToRgb(converter, row.data(), rgb.data(), &undescribed) != statusOk ||
        undescribed > description.width)
      fail("a row the converter did not take");
  }
  xwdPictureRgbConverterDestroy(converter);
  xwdPictureDescriptionRelease(&description);
}

void checkImage(const xwdpicture::RgbImage& image) {
  if (image.rgb.size() != uint64_t(image.width) * image.height * 3)
    fail("image size");
  volatile uint32_t sum = 0;
  for (uint8_t byte : image.rgb)
    sum = sum + byte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = inputPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    fail("cannot write the temporary file");
  if (size && std::fwrite(data, 1, size, file) != size)
    fail("cannot write the temporary file");
  std::fclose(file);

  xwdpicture::RgbImage image;
  std::string detail;
  Status status;
  if (xwdtool::looksLikePng(data, size)) {
    status = xwdtool::readPng(path.c_str(), &image, &detail);
  } else if (xwdtool::looksLikePnm(data, size)) {
    status = xwdtool::readPnm(path.c_str(), &image, &detail);
  } else {
    // The module as a host sees it, but linked in rather than opened.
    XwdModule module{nullptr, &fltInfo, &fltLoad, &fltSave, &VRAX_Load};
    xwdtool::XwdInfo info;
    status = xwdtool::decodeXwd(module, path.c_str(), &image, &info);
    convertOneRow(path.c_str(), data, size);
  }
  if (status == statusOk)
    checkImage(image);
  std::remove(path.c_str());
  return 0;
}

// xwdtool's loading path: the input, written to a temporary file, goes to the
// PNG or PNM reader when it looks like one and through decodeXwd, the
// reference host kernel and the linked-in entry points otherwise. A decoded
// image must have the size it claims; the pixels are read to the last byte.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "png_io.h"
#include "pnm_io.h"
#include "rgb_image.h"
#include "xwd_decode.h"
#include "xwdfilter/xwdfilter.h"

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

void checkImage(const xwdtool::RgbImage& image) {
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

  xwdtool::RgbImage image;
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
  }
  if (status == statusOk)
    checkImage(image);
  std::remove(path.c_str());
  return 0;
}

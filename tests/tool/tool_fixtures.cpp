#include "tool_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "dump_bytes.h"
#include "png_io.h"
#include "pnm_io.h"

namespace tooltest {

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

xwdpicture::RgbImage noiseImage(uint32_t width, uint32_t height, uint32_t seed) {
  xwdpicture::RgbImage image{width, height, {}};
  image.rgb.resize(size_t(width) * height * 3);
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& byte : image.rgb) {
    state = state * 1103515245u + 12345u;
    byte = uint8_t(state >> 16);
  }
  return image;
}

bool savePng(const std::string& path, const xwdpicture::RgbImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool ok = xwdtool::writePng(file, image, nullptr) == statusOk;
  return std::fclose(file) == 0 && ok;
}

bool savePpm(const std::string& path, const xwdpicture::RgbImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool ok = xwdtool::writePnm(file, image, xwdtool::PnmKind::ppm) == statusOk;
  return std::fclose(file) == 0 && ok;
}

std::vector<uint8_t> smallXwd() {
  testdump::X11Fields f{.visual_class = 0};
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  // One byte a pixel, 0, 30, up to 210, so no two pixels are equal.
  for (int k = 0; k < 8; ++k)
    bytes.push_back(uint8_t(k * 30));
  return bytes;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string outputWayName(const testing::TestParamInfo<bool>& named) {
  return named.param ? "named_fallback" : "unnamed";
}

}  // namespace tooltest

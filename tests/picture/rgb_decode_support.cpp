#include "rgb_decode_support.h"

#include <cstdio>

#include "host_test_support.h"
#include "module_under_test.h"

namespace rgbtest {

Decoded decode(const std::vector<uint8_t>& file) {
  Decoded out;
  hosttest::TempDir dir;
  const std::string name = dir.file("image.xwd");
  hosttest::writeFile(name, file);
  FileHandle handle = hkOpen(name.c_str(), hkOpenRead, hkPermissionRead);
  if (handle == XWD_NO_FILE) {
    out.describe = statusOpenFailed;
    return out;
  }
  XwdPictureDescription description;
  out.describe = xwdPictureDescribe(handle, &description);
  hkClose(handle);
  if (out.describe != statusOk)
    return out;
  out.problem = description.problem;
  out.problemStatus = description.problemStatus;
  out.notes = description.notes;
  const uint64_t stride = uint64_t(description.width) * 3;
  // Large images only come with headers the load refuses; an empty one still
  // gets a buffer, so that the load answers the header and not the pointer.
  const uint64_t size = stride * description.height;
  out.rgb.assign(size > 0 && size <= (uint64_t{1} << 26) ? size_t(size) : 3, 0xEE);
  XwdPictureLoadResult result{};
  XwdPicture* picture = nullptr;
  out.load = xwdPictureOpen(&testmodule::module(), name.c_str(), &picture, nullptr);
  if (out.load == statusOk)
    out.load = xwdPictureLoadRgb(picture, nullptr, out.rgb.data(), stride, &result, nullptr);
  xwdPictureClose(picture);
  out.undescribed = result.undescribedPixels;
  out.rows = result.rowsDelivered;
  xwdPictureDescriptionRelease(&description);
  return out;
}

Rgb linear(uint32_t pixel, Masks masks) {
  auto channel = [pixel](uint32_t mask) {
    uint32_t shift = 0, bits = 0;
    while (((mask >> shift) & 1) == 0)
      ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1))
      ++bits;
    return spread((pixel & mask) >> shift, bits);
  };
  return {channel(masks.red), channel(masks.green), channel(masks.blue)};
}

int64_t firstDifference(const std::vector<uint8_t>& rgb, const std::vector<Rgb>& expected,
                        std::string* what) {
  if (rgb.size() != expected.size() * 3) {
    *what = "the RGB buffer has " + std::to_string(rgb.size()) + " bytes";
    return 0;
  }
  for (size_t k = 0; k < expected.size(); ++k) {
    const Rgb got{rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]};
    if (!(got == expected[k])) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel %zu is %02X %02X %02X, not %02X %02X %02X", k,
                    got.red, got.green, got.blue, expected[k].red, expected[k].green,
                    expected[k].blue);
      *what = text;
      return int64_t(k);
    }
  }
  return -1;
}

std::vector<uint32_t> randomPixels(size_t count, uint32_t bits, uint32_t seed) {
  std::vector<uint32_t> values(count);
  uint32_t state = seed * 2654435761u + 1;
  const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  for (uint32_t& v : values) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    v = state & mask;
  }
  return values;
}

}  // namespace rgbtest

// Files the tool tests feed the built tool: images in the tool's own formats,
// and listings of what a run left in a folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rgb_image.h"

namespace tooltest {

std::vector<uint8_t> bytesOf(const std::string& text);
// Pixels of pseudo-random colours (nearly every one distinct), the same for
// the same seed.
xwdpicture::RgbImage noiseImage(uint32_t width, uint32_t height, uint32_t seed = 1);
// Through the tool's own writers; false when the file could not be written.
bool savePng(const std::string& path, const xwdpicture::RgbImage& image);
bool savePpm(const std::string& path, const xwdpicture::RgbImage& image);
// A small valid version 7 file: 8-bit grey ZPixmap of 4 x 2 pixels.
std::vector<uint8_t> smallXwd();
// The names in folder, sorted ("" for a folder that cannot be read).
std::vector<std::string> namesIn(const std::string& folder);
// Names a test run both ways an output is made: as an unnamed file
// (O_TMPFILE), or, when the parameter is true, by the named fallback.
std::string outputWayName(const testing::TestParamInfo<bool>& named);

}  // namespace tooltest

#include "peer_images.h"
#include "expect_status.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "module_under_test.h"
#include "xwd_read.h"

namespace interop {

// expectPeerOutcomes compares these names instead of the enum values, so that a failed test prints
// words; they must stay distinct.
const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::exact:
      return "exact";
    case Outcome::close:
      return "close";
    case Outcome::wrong:
      return "wrong";
    case Outcome::refused:
      return "refused";
  }
  return "?";
}

// The empty check comes before the size check, or a reader that gave no image would count as wrong
// instead of refused. One component decides the grade: with tolerance 2, a largest difference of 2
// is close and 3 is wrong.
Outcome compareImages(const RgbImage& have, const RgbImage& want, int tolerance) {
  if (have.rgb.empty())
    return Outcome::refused;
  if (have.width != want.width || have.height != want.height || have.rgb.size() != want.rgb.size())
    return Outcome::wrong;
  int worst = 0;
  for (size_t k = 0; k < have.rgb.size(); ++k)
    worst = std::max(worst, std::abs(int(have.rgb[k]) - int(want.rgb[k])));
  return worst == 0 ? Outcome::exact : worst <= tolerance ? Outcome::close : Outcome::wrong;
}

std::string worstPixel(const RgbImage& have, const RgbImage& want) {
  if (have.width != want.width || have.height != want.height || have.rgb.size() != want.rgb.size())
    return "sizes " + std::to_string(have.width) + "x" + std::to_string(have.height) + " for " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  int worst = 0;
  size_t at = 0;
  for (size_t k = 0; k < have.rgb.size(); ++k) {
    const int d = std::abs(int(have.rgb[k]) - int(want.rgb[k]));
    // Strictly greater keeps the first of several equally bad components; dividing its index by 3
    // gives the pixel.
    if (d > worst) {
      worst = d;
      at = k / 3;
    }
  }
  if (worst == 0)
    return "none";
  auto colour = [](const RgbImage& image, size_t pixel) {
    char text[32];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", image.rgb[pixel * 3],
                  image.rgb[pixel * 3 + 1], image.rgb[pixel * 3 + 2]);
    return std::string(text);
  };
  return colour(have, at) + " for " + colour(want, at) + " at (" + std::to_string(at % want.width) +
         ", " + std::to_string(at / want.width) + ")";
}

// Repeats the level's bits until at least 8 are filled, then keeps the top 8. Level 3 of 5 bits
// becomes 00011 00011, or 99, and dropping 2 bits gives 24. The level must fit in its bits, and
// bits must not be 0, or the loop would never end.
uint8_t widen(uint32_t level, uint32_t bits) {
  if (bits >= 8)
    return uint8_t(level >> (bits - 8));
  uint32_t wide = 0, filled = 0;
  for (; filled < 8; filled += bits)
    wide = wide << bits | level;
  return uint8_t(wide >> (filled - 8));
}

// Scales in proportion, with half the divisor added to round to nearest. Level 3 of 5 bits gives
// (765 + 15) / 31 = 25, where widen gives 24. Zero bits would divide by zero.
uint8_t scaleLevel(uint32_t level, uint32_t bits) {
  const uint32_t top = (1u << bits) - 1;
  return uint8_t((level * 255 + top / 2) / top);
}

// Adding 127, half of 255 rounded down, makes the division round to the nearest level instead of
// down.
uint32_t nearestLevel(uint8_t value, uint32_t bits) {
  const uint32_t top = (1u << bits) - 1;
  return (value * top + 127) / 255;
}

RgbImage colourSource(uint32_t width, uint32_t height, uint32_t redBits, uint32_t greenBits,
                      uint32_t blueBits) {
  RgbImage image{width, height, {}};
  for (uint32_t i = 0; i < width * height; ++i) {
    // Spread over the levels, so that neighbours differ in every component.
    const uint32_t k = i * 2654435761u;
    // Each component comes from its own byte of k, whose product wraps at 32 bits by the rules of
    // unsigned arithmetic. Pixel 0 is black; pixel 1 has k = 0x9e3779b1, which at 8 bits a
    // component is #79379e.
    image.rgb.push_back(widen((k >> 8) & ((1u << redBits) - 1), redBits));
    image.rgb.push_back(widen((k >> 16) & ((1u << greenBits) - 1), greenBits));
    image.rgb.push_back(widen((k >> 24) & ((1u << blueBits) - 1), blueBits));
  }
  return image;
}

RgbImage scaledColourSource(uint32_t width, uint32_t height, uint32_t redBits, uint32_t greenBits,
                            uint32_t blueBits) {
  RgbImage image = colourSource(width, height, redBits, greenBits, blueBits);
  const uint32_t bits[3] = {redBits, greenBits, blueBits};
  // widen left the level in the top bits of each byte, so the shift recovers it exactly: 24 >> 3
  // is level 3 again, which becomes 25. This holds for components of 1 to 8 bits.
  for (size_t k = 0; k < image.rgb.size(); ++k)
    image.rgb[k] = scaleLevel(uint32_t(image.rgb[k]) >> (8 - bits[k % 3]), bits[k % 3]);
  return image;
}

RgbImage greySource(uint32_t width, uint32_t height) {
  RgbImage image{width, height, {}};
  for (uint32_t i = 0; i < width * height; ++i) {
    // The cast keeps the low 8 bits, so the ramp wraps: pixel 7 gives 259 + 1 = 260, stored as 4.
    const uint8_t grey = uint8_t(i * 37 + i / 7);
    image.rgb.insert(image.rgb.end(), {grey, grey, grey});
  }
  return image;
}

RgbImage bilevelSource(uint32_t width, uint32_t height) {
  RgbImage image{width, height, {}};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // A row repeats every 7 pixels, out of step with 8-pixel bytes, so swapped bit order or
      // shifted bytes change the picture. Row 0 starts black, white, white, black, white, black,
      // white.
      const uint8_t v = (x * 3 + y * 5) % 7 < 3 ? 0 : 255;
      image.rgb.insert(image.rgb.end(), {v, v, v});
    }
  return image;
}

RgbImage cornerColourSource(uint32_t width, uint32_t height) {
  RgbImage image{width, height, {}};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Bits 4, 2 and 1 of c switch red, green and blue fully on or off. Each row starts 3 colours
      // further on, so (1, 1) has c = 4 and is red; a row of 8 pixels holds all eight colours.
      const uint32_t c = (x + 3 * y) % 8;
      image.rgb.insert(image.rgb.end(), {uint8_t(c & 4 ? 255 : 0), uint8_t(c & 2 ? 255 : 0),
                                         uint8_t(c & 1 ? 255 : 0)});
    }
  return image;
}

bool writeNetpbm(const std::string& path, const RgbImage& image, xwdtool::PnmKind kind) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool written = xwdtool::writePnm(file, image, kind) == statusOk;
  // fclose comes first so that the file is closed even after a failed write; its own result counts
  // because buffered bytes may only reach the file then.
  return std::fclose(file) == 0 && written;
}

const char* readerName(Reader reader) {
  switch (reader) {
    case Reader::module:
      return "module";
    case Reader::xwdtopnm:
      return "xwdtopnm";
    case Reader::imageMagick:
      return "ImageMagick";
    case Reader::graphicsMagick:
      return "GraphicsMagick";
    case Reader::ffmpeg:
      return "FFmpeg";
    case Reader::gimp:
      return "GIMP";
  }
  return "?";
}

ReadResult readXwd(Reader reader, const std::string& path, const TempDir& scratch) {
  ReadResult result;
  if (reader == Reader::module) {
    xwdtool::XwdInfo info;
    result.status = xwdtool::decodeXwd(testmodule::module(), path.c_str(), &result.image, &info,
                                       &result.report);
    result.header = info.pixels;
    if (result.status != statusOk) {
      result.image = RgbImage{};
      result.error = testsupport::statusText(result.status) +
                     (result.report.problem.empty() ? "" : ": " + result.report.problem);
    }
    return result;
  }
  const std::string out = scratch.file(std::string("read-") + readerName(reader) + ".pnm");
  std::remove(out.c_str());
  Invocation invocation;
  switch (reader) {
    case Reader::xwdtopnm:
      invocation.argv = {"xwdtopnm", path};
      invocation.stdoutFile = out;
      break;
    case Reader::imageMagick:
      invocation.argv = {imageMagick(), "xwd:" + path, "-depth", "8", "ppm:" + out};
      break;
    case Reader::graphicsMagick:
      invocation.argv = {"gm", "convert", "xwd:" + path, "-depth", "8", "ppm:" + out};
      break;
    case Reader::ffmpeg:
      invocation.argv = {"ffmpeg", "-nostdin", "-v",    "error", "-y",  "-i", path,     "-frames:v",
                         "1",      "-pix_fmt", "rgb24", "-c:v",  "ppm", "-f", "image2", out};
      break;
    case Reader::gimp:
      // GIMP's XWD loader in batch mode, the picture flattened to RGB and
      // exported as PPM; a private HOME keeps parallel runs from sharing a
      // profile.
      invocation.argv = {"env",
                         "HOME=" + scratch.file("gimp-home"),
                         "gimp-console",
                         "-i",
                         "-d",
                         "-f",
                         "-b",
                         "(let* ((img (car (file-xwd-load RUN-NONINTERACTIVE \"" + path + "\" \"" +
                             path +
                             "\"))))"
                             " (if (not (= (car (gimp-image-base-type img)) RGB))"
                             " (gimp-image-convert-rgb img))"
                             " (file-pnm-save RUN-NONINTERACTIVE img"
                             " (car (gimp-image-flatten img)) \"" +
                             out + "\" \"" + out + "\" 1))",
                         "-b",
                         "(gimp-quit 0)"};
      break;
    case Reader::module:
      break;
  }
  const RunResult run = runProgram(invocation);
  result.error = run.error;
  if (run.exitCode != 0) {
    if (result.error.empty())
      result.error = "exit " + std::to_string(run.exitCode);
    return result;
  }
  std::string detail;
  if (xwdtool::readPnm(out.c_str(), &result.image, &detail) != statusOk) {
    result.image = RgbImage{};
    result.error += "unreadable output: " + detail;
  }
  return result;
}

// Expectations in want follow the order of peerReaders. The check is non-fatal, so one peer's
// mismatch does not hide the results of the others.
void expectPeerOutcomes(const std::string& file, const RgbImage& truth, int tolerance,
                        const Outcome (&want)[4], const TempDir& scratch, const std::string& what) {
  for (size_t k = 0; k < 4; ++k) {
    const ReadResult theirs = readXwd(peerReaders[k], file, scratch);
    EXPECT_STREQ(outcomeName(compareImages(theirs.image, truth, tolerance)), outcomeName(want[k]))
        << readerName(peerReaders[k]) << (what.empty() ? "" : " on the " + what) << ": "
        << (theirs.image.rgb.empty() ? theirs.error : worstPixel(theirs.image, truth));
  }
}

RgbImage crop(const RgbImage& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  RgbImage part{width, height, {}};
  // The sums are taken in 64 bits because a 32-bit sum could wrap and pass: x = 4294967295 with
  // width 2 would come to 1. A part that does not fit gives an empty image.
  if (uint64_t(x) + width > image.width || uint64_t(y) + height > image.height)
    return RgbImage{};
  for (uint32_t row = y; row < y + height; ++row) {
    const auto start = image.rgb.begin() + std::ptrdiff_t((size_t(row) * image.width + x) * 3);
    part.rgb.insert(part.rgb.end(), start, start + std::ptrdiff_t(width) * 3);
  }
  return part;
}

}  // namespace interop

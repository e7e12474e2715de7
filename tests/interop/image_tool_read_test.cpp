// XWD files written by ImageMagick, GraphicsMagick, netpbm and FFmpeg from
// sources of exactly known colours, read back through the module.
//
// Pixels of 16 bits and more reach the host as stored, and the host reads
// them little-endian, red in the top bits, without the file's masks; where a
// writer stores them otherwise the module's colours are what that reading
// makes of the stored bytes, and each such case says how the writer stores a
// pixel.
#include <array>
#include <fstream>

#include <gtest/gtest.h>

#include "peer_images.h"
#include "peer_programs.h"

namespace {

using interop::Outcome;
using interop::Reader;
using interop::RgbImage;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t width = 13, height = 6;  // odd, so rows carry padding

enum class Writer { imageMagick, graphicsMagick, netpbm, ffmpeg };

enum class Source {
  rgb888,
  rgb565,
  rgb555,
  rgb332,
  rgb121,
  corners,  // components 0 and 255 only
  grey,
  bilevel,
};

RgbImage makeSource(Source source) {
  switch (source) {
    case Source::rgb888:
      return interop::colourSource(width, height, 8, 8, 8);
    case Source::rgb565:
      return interop::colourSource(width, height, 5, 6, 5);
    case Source::rgb555:
      return interop::colourSource(width, height, 5, 5, 5);
    case Source::rgb332:
      return interop::colourSource(width, height, 3, 3, 2);
    case Source::rgb121:
      return interop::colourSource(width, height, 1, 2, 1);
    case Source::corners:
      return interop::cornerColourSource(width, height);
    case Source::grey:
      return interop::greySource(width, height);
    case Source::bilevel:
      return interop::bilevelSource(width, height);
  }
  return {};
}

// How a writer stores one pixel of 16 bits or more, as the file's header
// describes it: its bytes in file order.
using StoredPixel = Bytes (*)(uint8_t r, uint8_t g, uint8_t b);

Bytes bgra(uint8_t r, uint8_t g, uint8_t b) {
  return {b, g, r, 255};
}
Bytes rgba(uint8_t r, uint8_t g, uint8_t b) {
  return {r, g, b, 255};
}
Bytes argb(uint8_t r, uint8_t g, uint8_t b) {
  return {255, r, g, b};
}
Bytes abgr(uint8_t r, uint8_t g, uint8_t b) {
  return {255, b, g, r};
}
Bytes xrgb(uint8_t r, uint8_t g, uint8_t b) {
  return {0, r, g, b};
}
Bytes rgb(uint8_t r, uint8_t g, uint8_t b) {
  return {r, g, b};
}
Bytes bgr(uint8_t r, uint8_t g, uint8_t b) {
  return {b, g, r};
}
uint16_t v565(uint8_t r, uint8_t g, uint8_t b) {
  return uint16_t(r >> 3 << 11 | g >> 2 << 5 | b >> 3);
}
uint16_t v555(uint8_t r, uint8_t g, uint8_t b) {
  return uint16_t(r >> 3 << 10 | g >> 3 << 5 | b >> 3);
}
Bytes be(uint16_t v) {
  return {uint8_t(v >> 8), uint8_t(v)};
}
Bytes le(uint16_t v) {
  return {uint8_t(v), uint8_t(v >> 8)};
}
Bytes rgb565be(uint8_t r, uint8_t g, uint8_t b) {
  return be(v565(r, g, b));
}
Bytes rgb565le(uint8_t r, uint8_t g, uint8_t b) {
  return le(v565(r, g, b));
}
Bytes bgr565be(uint8_t r, uint8_t g, uint8_t b) {
  return be(v565(b, g, r));
}
Bytes bgr565le(uint8_t r, uint8_t g, uint8_t b) {
  return le(v565(b, g, r));
}
Bytes rgb555be(uint8_t r, uint8_t g, uint8_t b) {
  return be(v555(r, g, b));
}
Bytes rgb555le(uint8_t r, uint8_t g, uint8_t b) {
  return le(v555(r, g, b));
}
Bytes bgr555be(uint8_t r, uint8_t g, uint8_t b) {
  return be(v555(b, g, r));
}
Bytes bgr555le(uint8_t r, uint8_t g, uint8_t b) {
  return le(v555(b, g, r));
}
// One byte a pixel, the packings of FFmpeg's 8-bit formats.
Bytes rgb8(uint8_t r, uint8_t g, uint8_t b) {
  return {uint8_t(r >> 5 << 5 | g >> 5 << 2 | b >> 6)};
}
Bytes bgr8(uint8_t r, uint8_t g, uint8_t b) {
  return {uint8_t(b >> 6 << 6 | g >> 5 << 3 | r >> 5)};
}
Bytes rgb4(uint8_t r, uint8_t g, uint8_t b) {
  return {uint8_t(r >> 7 << 3 | g >> 6 << 1 | b >> 7)};
}
Bytes bgr4(uint8_t r, uint8_t g, uint8_t b) {
  return {uint8_t(b >> 7 << 3 | g >> 6 << 1 | r >> 7)};
}
Bytes grey(uint8_t r, uint8_t, uint8_t) {
  return {r};
}

// The host's reading of a stored pixel: little-endian, depth bits of it,
// red, green and blue from the top down (the low 24 bits at 32).
RgbImage hostReading(const RgbImage& source, StoredPixel stored, int depth) {
  RgbImage image{source.width, source.height, {}};
  for (size_t p = 0; p < size_t(source.width) * source.height; ++p) {
    const Bytes bytes = stored(source.rgb[p * 3], source.rgb[p * 3 + 1], source.rgb[p * 3 + 2]);
    uint32_t value = 0;
    for (size_t k = bytes.size(); k-- > 0;)
      value = value << 8 | bytes[k];
    const uint32_t bits = depth >= 24 ? 24 : uint32_t(depth);
    value &= bits >= 32 ? ~0u : (1u << bits) - 1;
    const uint32_t blueBits = bits / 3, redBits = bits / 3, greenBits = bits - 2 * (bits / 3);
    image.rgb.push_back(
        interop::widen(value >> (blueBits + greenBits) & ((1u << redBits) - 1), redBits));
    image.rgb.push_back(interop::widen(value >> blueBits & ((1u << greenBits) - 1), greenBits));
    image.rgb.push_back(interop::widen(value & ((1u << blueBits) - 1), blueBits));
  }
  return image;
}

struct ToolCase {
  const char* name;
  Writer writer;
  std::vector<std::string> options;  // FFmpeg: the pixel format alone
  Source source;
  // The writer's pixel storage when it is 16 bits or more, with the depth
  // its header states; null when the module is to give the source.
  StoredPixel stored;
  int depth;
  int tolerance;  // of the colours a writer puts in its colormap
  // The module, xwdtopnm and ImageMagick against the source, and whether
  // xwdtopnm and ImageMagick agree with the module.
  Outcome module, xwdtopnm, magick;
  bool xwdtopnmAgrees, magickAgrees;
  // Black and white exchanged: a bilevel file without colormap whose
  // writer stores 1 for black, where the module makes 0 black.
  bool inverted = false;
};

std::ostream& operator<<(std::ostream& out, const ToolCase& c) {
  return out << c.name;
}

constexpr Outcome exact = Outcome::exact, close = Outcome::close, wrong = Outcome::wrong,
                  refused = Outcome::refused;

// clang-format off
const std::vector<ToolCase> toolCases = {
    // name, writer, options, source, stored pixel, depth, tolerance,
    // module, xwdtopnm, ImageMagick, xwdtopnm agrees, ImageMagick agrees
    {"magick_truecolor", Writer::imageMagick, {"-type", "TrueColor"}, Source::rgb888, rgb, 24, 0, wrong, wrong, exact, false, false},
    {"magick_truecolor_depth16", Writer::imageMagick, {"-type", "TrueColor", "-depth", "16"}, Source::rgb888, rgb, 24, 0, wrong, wrong, exact, false, false},
    {"magick_palette", Writer::imageMagick, {"-type", "Palette"}, Source::rgb888, nullptr, 0, 0, exact, exact, exact, true, true},
    {"magick_grayscale", Writer::imageMagick, {"-type", "Grayscale"}, Source::grey, nullptr, 0, 0, exact, wrong, exact, false, true},
    {"magick_bilevel", Writer::imageMagick, {"-type", "Bilevel"}, Source::bilevel, nullptr, 0, 0, exact, wrong, exact, false, true},
    {"gm_truecolor", Writer::graphicsMagick, {"-type", "TrueColor"}, Source::rgb888, rgb, 24, 0, wrong, wrong, exact, false, false},
    {"gm_truecolor_depth16", Writer::graphicsMagick, {"-type", "TrueColor", "-depth", "16"}, Source::rgb888, rgb, 24, 0, wrong, wrong, exact, false, false},
    {"gm_palette", Writer::graphicsMagick, {"-type", "Palette"}, Source::rgb888, nullptr, 0, 0, exact, exact, exact, true, true},
    {"gm_grayscale", Writer::graphicsMagick, {"-type", "Grayscale"}, Source::grey, nullptr, 0, 0, exact, wrong, exact, false, true},
    {"gm_bilevel", Writer::graphicsMagick, {"-type", "Bilevel"}, Source::bilevel, nullptr, 0, 0, exact, exact, exact, true, true},
    {"pnmtoxwd_ppm", Writer::netpbm, {}, Source::rgb888, nullptr, 0, 0, exact, exact, exact, true, true},
    {"pnmtoxwd_pgm", Writer::netpbm, {}, Source::grey, nullptr, 0, 0, exact, exact, refused, true, false},
    {"pnmtoxwd_pbm", Writer::netpbm, {}, Source::bilevel, nullptr, 0, 0, exact, exact, exact, true, true},
    {"pnmtoxwd_directcolor", Writer::netpbm, {"-directcolor"}, Source::rgb888, xrgb, 24, 0, wrong, exact, exact, false, false},
    {"pnmtoxwd_directcolor_pgm", Writer::netpbm, {"-directcolor"}, Source::grey, xrgb, 24, 0, wrong, exact, exact, false, false},
    {"pnmtoxwd_pseudodepth4", Writer::netpbm, {"-pseudodepth", "4"}, Source::corners, nullptr, 0, 0, exact, wrong, wrong, false, false},
    {"pnmtoxwd_pseudodepth8", Writer::netpbm, {"-pseudodepth", "8"}, Source::corners, nullptr, 0, 0, exact, exact, exact, true, true},
    {"pnmtoxwd_pseudodepth16", Writer::netpbm, {"-pseudodepth", "16"}, Source::corners, nullptr, 0, 0, refused, refused, refused, false, false},
    {"ffmpeg_bgra", Writer::ffmpeg, {"bgra"}, Source::rgb888, bgra, 24, 0, exact, exact, exact, true, true},
    {"ffmpeg_rgba", Writer::ffmpeg, {"rgba"}, Source::rgb888, rgba, 24, 0, wrong, exact, exact, false, false},
    {"ffmpeg_argb", Writer::ffmpeg, {"argb"}, Source::rgb888, argb, 24, 0, wrong, exact, exact, false, false},
    {"ffmpeg_abgr", Writer::ffmpeg, {"abgr"}, Source::rgb888, abgr, 24, 0, wrong, exact, exact, false, false},
    {"ffmpeg_rgb24", Writer::ffmpeg, {"rgb24"}, Source::rgb888, rgb, 24, 0, wrong, wrong, exact, false, false},
    {"ffmpeg_bgr24", Writer::ffmpeg, {"bgr24"}, Source::rgb888, bgr, 24, 0, exact, wrong, exact, false, true},
    {"ffmpeg_rgb565be", Writer::ffmpeg, {"rgb565be"}, Source::rgb565, rgb565be, 16, 0, wrong, wrong, close, false, false},
    {"ffmpeg_rgb565le", Writer::ffmpeg, {"rgb565le"}, Source::rgb565, rgb565le, 16, 0, exact, close, close, true, true},
    {"ffmpeg_bgr565be", Writer::ffmpeg, {"bgr565be"}, Source::rgb565, bgr565be, 16, 0, wrong, wrong, close, false, false},
    {"ffmpeg_bgr565le", Writer::ffmpeg, {"bgr565le"}, Source::rgb565, bgr565le, 16, 0, wrong, close, close, false, false},
    {"ffmpeg_rgb555be", Writer::ffmpeg, {"rgb555be"}, Source::rgb555, rgb555be, 15, 0, wrong, wrong, close, false, false},
    {"ffmpeg_rgb555le", Writer::ffmpeg, {"rgb555le"}, Source::rgb555, rgb555le, 15, 0, exact, close, close, true, true},
    {"ffmpeg_bgr555be", Writer::ffmpeg, {"bgr555be"}, Source::rgb555, bgr555be, 15, 0, wrong, wrong, close, false, false},
    {"ffmpeg_bgr555le", Writer::ffmpeg, {"bgr555le"}, Source::rgb555, bgr555le, 15, 0, wrong, close, close, false, false},
    {"ffmpeg_rgb8", Writer::ffmpeg, {"rgb8"}, Source::rgb332, nullptr, 0, 4, close, refused, close, false, true},
    {"ffmpeg_bgr8", Writer::ffmpeg, {"bgr8"}, Source::rgb332, nullptr, 0, 4, close, refused, close, false, true},
    {"ffmpeg_rgb4_byte", Writer::ffmpeg, {"rgb4_byte"}, Source::rgb121, nullptr, 0, 0, exact, refused, close, false, true},
    {"ffmpeg_bgr4_byte", Writer::ffmpeg, {"bgr4_byte"}, Source::rgb121, nullptr, 0, 0, exact, refused, close, false, true},
    {"ffmpeg_pal8", Writer::ffmpeg, {"pal8"}, Source::rgb888, nullptr, 0, 0, exact, refused, close, false, true},
    {"ffmpeg_gray", Writer::ffmpeg, {"gray"}, Source::grey, nullptr, 0, 0, exact, refused, refused, false, false},
    {"ffmpeg_monow", Writer::ffmpeg, {"monow"}, Source::bilevel, nullptr, 0, 0, wrong, exact, wrong, false, false, true},
};
// clang-format on

// The source in FFmpeg's raw layout of the pixel format, so that the encoder
// converts nothing.
Bytes rawFrame(const std::string& format, const RgbImage& source) {
  const size_t pixels = size_t(source.width) * source.height;
  Bytes raw;
  auto at = [&](size_t p, int c) { return source.rgb[p * 3 + c]; };
  if (format == "monow") {  // 1 bit a pixel, most significant first, 1 black
    const size_t rowBytes = (source.width + 7) / 8;
    raw.assign(rowBytes * source.height, 0);
    for (size_t p = 0; p < pixels; ++p)
      if (at(p, 0) < 128)
        raw[p / source.width * rowBytes + p % source.width / 8] |=
            uint8_t(0x80 >> (p % source.width % 8));
    return raw;
  }
  if (format == "pal8") {  // pixel p is index p; the palette follows, 0xAARRGGBB native
    for (size_t p = 0; p < pixels; ++p)
      raw.push_back(uint8_t(p));
    for (size_t k = 0; k < 256; ++k) {
      const size_t p = k < pixels ? k : 0;
      raw.insert(raw.end(), {at(p, 2), at(p, 1), at(p, 0), 255});
    }
    return raw;
  }
  static const std::array<std::pair<const char*, StoredPixel>, 20> packers{{
      {"bgra", bgra},         {"rgba", rgba},         {"argb", argb},
      {"abgr", abgr},         {"rgb24", rgb},         {"bgr24", bgr},
      {"rgb565be", rgb565be}, {"rgb565le", rgb565le}, {"bgr565be", bgr565be},
      {"bgr565le", bgr565le}, {"rgb555be", rgb555be}, {"rgb555le", rgb555le},
      {"bgr555be", bgr555be}, {"bgr555le", bgr555le}, {"rgb8", rgb8},
      {"bgr8", bgr8},         {"rgb4_byte", rgb4},    {"bgr4_byte", bgr4},
      {"gray", grey},         {"gray", grey},
  }};
  for (const auto& [name, pack] : packers)
    if (format == name) {
      for (size_t p = 0; p < pixels; ++p) {
        const Bytes bytes = pack(at(p, 0), at(p, 1), at(p, 2));
        raw.insert(raw.end(), bytes.begin(), bytes.end());
      }
      return raw;
    }
  return raw;
}

bool writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(file);
}

// Writes the source with the case's writer; "" or the writer's complaint.
std::string writeXwd(const ToolCase& c, const RgbImage& source, const interop::TempDir& scratch,
                     const std::string& out) {
  xwdtool::PnmKind kind = c.source == Source::grey      ? xwdtool::PnmKind::pgm
                          : c.source == Source::bilevel ? xwdtool::PnmKind::pbm
                                                        : xwdtool::PnmKind::ppm;
  const std::string in = scratch.file(kind == xwdtool::PnmKind::pgm   ? "source.pgm"
                                      : kind == xwdtool::PnmKind::pbm ? "source.pbm"
                                                                      : "source.ppm");
  interop::Invocation invocation;
  if (c.writer == Writer::ffmpeg) {
    const std::string raw = scratch.file("source.raw");
    if (!writeBytes(raw, rawFrame(c.options[0], source)))
      return "cannot write the raw source";
    invocation.argv = {"ffmpeg",
                       "-nostdin",
                       "-v",
                       "error",
                       "-y",
                       "-f",
                       "rawvideo",
                       "-pix_fmt",
                       c.options[0],
                       "-s",
                       std::to_string(width) + "x" + std::to_string(height),
                       "-i",
                       raw,
                       "-c:v",
                       "xwd",
                       "-f",
                       "image2",
                       out};
  } else {
    if (!interop::writeNetpbm(in, source, kind))
      return "cannot write the source";
    if (c.writer == Writer::netpbm) {
      invocation.argv = {"pnmtoxwd"};
      invocation.argv.insert(invocation.argv.end(), c.options.begin(), c.options.end());
      invocation.argv.push_back(in);
      invocation.stdoutFile = out;
    } else {
      if (c.writer == Writer::imageMagick)
        invocation.argv = {interop::imageMagick(), in};
      else
        invocation.argv = {"gm", "convert", in};
      invocation.argv.insert(invocation.argv.end(), c.options.begin(), c.options.end());
      invocation.argv.push_back("xwd:" + out);
    }
  }
  const interop::RunResult run = interop::runProgram(invocation);
  return run.exitCode == 0 ? "" : "exit " + std::to_string(run.exitCode) + ": " + run.error;
}

class ImageToolFile : public testing::TestWithParam<ToolCase> {};

TEST_P(ImageToolFile, DecodesWhatWasWritten) {
  const ToolCase& c = GetParam();
  const std::string writer = c.writer == Writer::imageMagick      ? interop::imageMagick()
                             : c.writer == Writer::graphicsMagick ? "gm"
                             : c.writer == Writer::netpbm         ? "pnmtoxwd"
                                                                  : "ffmpeg";
  INTEROP_REQUIRE(writer, "xwdtopnm", interop::imageMagick());
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  const RgbImage source = makeSource(c.source);
  const std::string file = scratch.file("written.xwd");
  const std::string failure = writeXwd(c, source, scratch, file);
  ASSERT_EQ(failure, "");

  const interop::ReadResult mine = interop::readXwd(Reader::module, file, scratch);
  const Outcome got = interop::compareImages(mine.image, source, c.tolerance);
  EXPECT_STREQ(interop::outcomeName(got), interop::outcomeName(c.module))
      << (mine.image.rgb.empty() ? mine.error : interop::worstPixel(mine.image, source));
  if (c.inverted && !mine.image.rgb.empty()) {
    RgbImage negative = source;
    for (uint8_t& v : negative.rgb)
      v = uint8_t(255 - v);
    EXPECT_EQ(interop::compareImages(mine.image, negative, 0), Outcome::exact)
        << interop::worstPixel(mine.image, negative);
  }
  if (c.stored != nullptr && !mine.image.rgb.empty()) {
    // What the host's reading makes of the writer's bytes, exactly.
    const RgbImage reading = hostReading(source, c.stored, c.depth);
    EXPECT_EQ(interop::compareImages(mine.image, reading, 0), Outcome::exact)
        << interop::worstPixel(mine.image, reading);
  }

  const Reader readers[2] = {Reader::xwdtopnm, Reader::imageMagick};
  const Outcome want[2] = {c.xwdtopnm, c.magick};
  const bool wantAgree[2] = {c.xwdtopnmAgrees, c.magickAgrees};
  for (int k = 0; k < 2; ++k) {
    const interop::ReadResult theirs = interop::readXwd(readers[k], file, scratch);
    const Outcome outcome = interop::compareImages(theirs.image, source, std::max(c.tolerance, 2));
    EXPECT_STREQ(interop::outcomeName(outcome), interop::outcomeName(want[k]))
        << interop::readerName(readers[k]) << ": "
        << (theirs.image.rgb.empty() ? theirs.error : interop::worstPixel(theirs.image, source));
    const bool agrees = !mine.image.rgb.empty() && !theirs.image.rgb.empty() &&
                        interop::compareImages(theirs.image, mine.image, 2) != Outcome::wrong;
    EXPECT_EQ(agrees, wantAgree[k])
        << interop::readerName(readers[k])
        << " against the module: " << interop::worstPixel(theirs.image, mine.image);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, ImageToolFile, testing::ValuesIn(toolCases),
                         [](const testing::TestParamInfo<ToolCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace

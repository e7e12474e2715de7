// XWD files written by ImageMagick, GraphicsMagick, netpbm and FFmpeg from
// sources of exactly known colours, read by the tool and by the other readers.
// The known picture is the source a writer was given; FFmpeg is given a raw
// frame in the pixel format itself, so that its encoder converts nothing, and
// the known picture is that frame's colours.
#include <algorithm>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "case_names.h"
#include "expect_status.h"
#include "peer_images.h"
#include "peer_programs.h"
#include "x_clients.h"
#include "xvfb_server.h"

namespace {

using testsupport::PrintTo;

using interop::Outcome;
using interop::Reader;
using interop::RgbImage;
using Bytes = std::vector<uint8_t>;

// Short names that keep each row of the case table on one line.
constexpr Outcome exact = Outcome::exact, close = Outcome::close, wrong = Outcome::wrong,
                  refused = Outcome::refused;
constexpr int tolerance = 2;                // a component widened from fewer bits
// 78 pixels in all, few enough for each to have its own entry in a 256-colour palette, which the
// pal8 frame relies on.
constexpr uint32_t width = 13, height = 6;  // odd, so rows carry padding

// Decides the command line in writeXwd and the picture to expect: the source itself, or for FFmpeg
// the colours of its raw frame.
enum class Writer { imageMagick, graphicsMagick, netpbm, ffmpeg };

// The sources named after bit counts hold only components that such a format can store, so
// reducing them to levels in rawFrame loses nothing.
enum class Source {
  rgb888,  // 78 colours
  photo,   // 41 x 29, 1189 colours: more than a colormap of 8 bits holds
  rgb565,
  rgb555,
  rgb332,
  rgb121,
  corners,  // the 8 colours of components 0 and 255
  grey,
  bilevel,
};

// The green term never goes below zero in unsigned arithmetic: x * 3 is at most 120 and is taken
// from at least 255. The first pixel is (0, 255, 0).
RgbImage photoSource() {
  RgbImage image{41, 29, {}};
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      // Smooth in red and green, a ramp in blue: nearly every pixel its own colour.
      const uint32_t r = (x * 6 + y * 2) % 256, g = (y * 9 + 255 - x * 3) % 256;
      image.rgb.insert(image.rgb.end(), {uint8_t(r), uint8_t(g), uint8_t((x * 7 + y * 13) % 256)});
    }
  return image;
}

// All sources but the photo share the small width and height above.
RgbImage makeSource(Source source) {
  switch (source) {
    case Source::rgb888:
      return interop::colourSource(width, height, 8, 8, 8);
    case Source::photo:
      return photoSource();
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
  // The switch has no default, so a compiler that warns of unhandled enumerators can point out a
  // new Source. Only a value outside the enum gets here, and it yields an empty picture.
  return {};
}

// What the header says, as far as a case checks it; -1: not checked.
struct Header {
  int depth = -1, bitsPerPixel = -1, visualClass = -1, byteOrder = -1;
};

// One file to write and what each reader must make of it. The outcomes are measured against the
// known picture, so "wrong" is an expected result like the others, and a reader that suddenly does
// better fails the case too.
struct ToolCase {
  const char* name;
  Writer writer;
  std::vector<std::string> options;  // FFmpeg: the pixel format alone
  Source source;
  Header header;
  Outcome tool;
  // The order is fixed: the array goes to expectPeerOutcomes as it stands, with nothing but the
  // position to tell the readers apart.
  Outcome peers[4];  // xwdtopnm, ImageMagick, GraphicsMagick, FFmpeg
  // The tool's refusal, when it refuses; or "xwud" where the X server is the
  // oracle: xwud shows the file as the tool reads it.
  const char* note = "";
};

using W = Writer;
using S = Source;

// clang-format off
const std::vector<ToolCase> toolCases = {
    // name, writer, options, source, {depth, bits_per_pixel, visual_class, byte_order},
    // tool, {xwdtopnm, ImageMagick, GraphicsMagick, FFmpeg}, note
    {"magick_truecolor_msb", W::imageMagick, {"-type", "TrueColor", "-endian", "MSB"}, S::rgb888, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"magick_truecolor_lsb", W::imageMagick, {"-type", "TrueColor", "-endian", "LSB"}, S::rgb888, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"magick_truecolor_depth16", W::imageMagick, {"-type", "TrueColor", "-depth", "16"}, S::rgb888, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"magick_palette_msb", W::imageMagick, {"-type", "Palette", "-endian", "MSB"}, S::rgb888, {8, 8, 3, 1}, exact, {exact, exact, exact, exact}},
    {"magick_palette_lsb", W::imageMagick, {"-type", "Palette", "-endian", "LSB"}, S::rgb888, {8, 8, 3, 1}, exact, {exact, exact, exact, exact}},
    {"magick_grayscale_msb", W::imageMagick, {"-type", "Grayscale", "-endian", "MSB"}, S::grey, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"magick_grayscale_lsb", W::imageMagick, {"-type", "Grayscale", "-endian", "LSB"}, S::grey, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"magick_bilevel_msb", W::imageMagick, {"-type", "Bilevel", "-endian", "MSB"}, S::bilevel, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"magick_bilevel_lsb", W::imageMagick, {"-type", "Bilevel", "-endian", "LSB"}, S::bilevel, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"gm_truecolor_msb", W::graphicsMagick, {"-type", "TrueColor", "-endian", "MSB"}, S::rgb888, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"gm_truecolor_lsb", W::graphicsMagick, {"-type", "TrueColor", "-endian", "LSB"}, S::rgb888, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"gm_truecolor_depth16", W::graphicsMagick, {"-type", "TrueColor", "-depth", "16"}, S::rgb888, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"gm_palette_msb", W::graphicsMagick, {"-type", "Palette", "-endian", "MSB"}, S::rgb888, {8, 8, 3, 1}, exact, {exact, exact, exact, exact}},
    {"gm_palette_lsb", W::graphicsMagick, {"-type", "Palette", "-endian", "LSB"}, S::rgb888, {8, 8, 3, 1}, exact, {exact, exact, exact, exact}},
    {"gm_grayscale_msb", W::graphicsMagick, {"-type", "Grayscale", "-endian", "MSB"}, S::grey, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"gm_grayscale_lsb", W::graphicsMagick, {"-type", "Grayscale", "-endian", "LSB"}, S::grey, {24, 24, 5, 1}, exact, {wrong, exact, exact, exact}},
    {"gm_bilevel_msb", W::graphicsMagick, {"-type", "Bilevel", "-endian", "MSB"}, S::bilevel, {8, 8, 3, 1}, exact, {exact, exact, exact, exact}},
    {"gm_bilevel_lsb", W::graphicsMagick, {"-type", "Bilevel", "-endian", "LSB"}, S::bilevel, {8, 8, 3, 1}, exact, {exact, exact, exact, exact}},
    {"pnmtoxwd_ppm", W::netpbm, {}, S::rgb888, {8, 8, 3, 1}, exact, {exact, exact, exact, exact}},
    {"pnmtoxwd_pgm", W::netpbm, {}, S::grey, {8, 8, 0, 1}, exact, {exact, refused, refused, wrong}},
    {"pnmtoxwd_pbm", W::netpbm, {}, S::bilevel, {1, 1, 0, 1}, exact, {exact, exact, exact, wrong}},
    {"pnmtoxwd_photo", W::netpbm, {}, S::photo, {24, 32, 5, 1}, exact, {exact, exact, exact, exact}},
    {"pnmtoxwd_photo_directcolor", W::netpbm, {"-directcolor"}, S::photo, {24, 32, 5, 1}, exact, {exact, exact, exact, exact}},
    {"pnmtoxwd_directcolor", W::netpbm, {"-directcolor"}, S::rgb888, {24, 32, 5, 1}, exact, {exact, exact, exact, exact}},
    {"pnmtoxwd_directcolor_pgm", W::netpbm, {"-directcolor"}, S::grey, {24, 32, 5, 1}, exact, {exact, exact, exact, exact}},
    {"pnmtoxwd_pseudodepth4", W::netpbm, {"-pseudodepth", "4"}, S::corners, {4, 4, 3, 1}, wrong, {wrong, wrong, wrong, refused}, "xwud"},
    {"pnmtoxwd_photo_pseudodepth4", W::netpbm, {"-pseudodepth", "4"}, S::photo, {24, 32, 5, 1}, wrong, {wrong, wrong, wrong, wrong}, "xwud"},
    {"pnmtoxwd_pseudodepth8", W::netpbm, {"-pseudodepth", "8"}, S::corners, {8, 8, 3, 1}, exact, {exact, exact, exact, exact}},
    {"pnmtoxwd_photo_pseudodepth8", W::netpbm, {"-pseudodepth", "8"}, S::photo, {24, 32, 5, 1}, exact, {exact, exact, exact, exact}},
    {"pnmtoxwd_pseudodepth16", W::netpbm, {"-pseudodepth", "16"}, S::corners, {16, 16, 3, 1}, refused, {refused, refused, refused, refused},
     "bytes_per_line 13 cannot hold 13 pixels of 16 bits"},
    {"pnmtoxwd_photo_pseudodepth16", W::netpbm, {"-pseudodepth", "16"}, S::photo, {16, 16, 3, 1}, refused, {refused, refused, refused, refused},
     "bytes_per_line 41 cannot hold 41 pixels of 16 bits"},
    {"ffmpeg_bgra", W::ffmpeg, {"bgra"}, S::rgb888, {24, 32, 4, 0}, exact, {exact, exact, exact, exact}},
    {"ffmpeg_rgba", W::ffmpeg, {"rgba"}, S::rgb888, {24, 32, 4, 0}, exact, {exact, exact, exact, exact}},
    {"ffmpeg_argb", W::ffmpeg, {"argb"}, S::rgb888, {24, 32, 4, 1}, exact, {exact, exact, exact, exact}},
    {"ffmpeg_abgr", W::ffmpeg, {"abgr"}, S::rgb888, {24, 32, 4, 1}, exact, {exact, exact, exact, exact}},
    {"ffmpeg_rgb24", W::ffmpeg, {"rgb24"}, S::rgb888, {24, 24, 4, 1}, exact, {wrong, exact, exact, exact}},
    {"ffmpeg_bgr24", W::ffmpeg, {"bgr24"}, S::rgb888, {24, 24, 4, 0}, exact, {wrong, exact, exact, exact}},
    {"ffmpeg_rgb565be", W::ffmpeg, {"rgb565be"}, S::rgb565, {16, 16, 4, 1}, exact, {wrong, close, close, close}},
    {"ffmpeg_rgb565le", W::ffmpeg, {"rgb565le"}, S::rgb565, {16, 16, 4, 0}, exact, {close, close, close, close}},
    {"ffmpeg_bgr565be", W::ffmpeg, {"bgr565be"}, S::rgb565, {16, 16, 4, 1}, exact, {wrong, close, close, close}},
    {"ffmpeg_bgr565le", W::ffmpeg, {"bgr565le"}, S::rgb565, {16, 16, 4, 0}, exact, {close, close, close, close}},
    {"ffmpeg_rgb555be", W::ffmpeg, {"rgb555be"}, S::rgb555, {15, 16, 4, 1}, exact, {wrong, close, close, close}},
    {"ffmpeg_rgb555le", W::ffmpeg, {"rgb555le"}, S::rgb555, {15, 16, 4, 0}, exact, {close, close, close, close}},
    {"ffmpeg_bgr555be", W::ffmpeg, {"bgr555be"}, S::rgb555, {15, 16, 4, 1}, exact, {wrong, close, close, close}},
    {"ffmpeg_bgr555le", W::ffmpeg, {"bgr555le"}, S::rgb555, {15, 16, 4, 0}, exact, {close, close, close, close}},
    {"ffmpeg_rgb8", W::ffmpeg, {"rgb8"}, S::rgb332, {8, 8, 3, 0}, exact, {refused, close, close, exact}},
    {"ffmpeg_bgr8", W::ffmpeg, {"bgr8"}, S::rgb332, {8, 8, 3, 0}, exact, {refused, close, close, exact}},
    {"ffmpeg_rgb4_byte", W::ffmpeg, {"rgb4_byte"}, S::rgb121, {4, 8, 3, 0}, exact, {refused, close, close, exact}},
    {"ffmpeg_bgr4_byte", W::ffmpeg, {"bgr4_byte"}, S::rgb121, {4, 8, 3, 0}, exact, {refused, close, close, exact}},
    {"ffmpeg_pal8", W::ffmpeg, {"pal8"}, S::rgb888, {8, 8, 3, 0}, exact, {refused, close, close, exact}},
    {"ffmpeg_gray", W::ffmpeg, {"gray"}, S::grey, {8, 8, 0, 0}, exact, {refused, refused, refused, exact}},
    {"ffmpeg_monow", W::ffmpeg, {"monow"}, S::bilevel, {1, 1, 0, 1}, exact, {exact, wrong, wrong, exact}},
};
// clang-format on

// One pixel of an FFmpeg pixel format: its bits for each channel, from the
// most significant end of the value, and how the value is stored.
struct PackedFormat {
  // The name given to -pix_fmt, and the key packedFormat searches by.
  const char* name;
  int bytes;
  // Order in which rawFrame writes the bytes of the value; it has no effect on the shifts.
  bool bigEndian;
  // Shift of red, green and blue in the value (alpha, where there is one,
  // fills the rest), and the bits of each.
  int redShift, greenShift, blueShift;
  // greenBits of 0 marks a format with one channel, kept in the red fields.
  int redBits, greenBits, blueBits;
};

// rgb24 and bgr24 share their shifts and differ only in byte order: the value 0x112233 becomes 11
// 22 33 in the first and 33 22 11 in the second. monow and pal8 are absent because they are no
// packed values; rawFrame builds them separately.
constexpr PackedFormat packedFormats[] = {
    {"bgra", 4, false, 16, 8, 0, 8, 8, 8},     {"rgba", 4, false, 0, 8, 16, 8, 8, 8},
    {"argb", 4, true, 16, 8, 0, 8, 8, 8},      {"abgr", 4, true, 0, 8, 16, 8, 8, 8},
    {"rgb24", 3, true, 16, 8, 0, 8, 8, 8},     {"bgr24", 3, false, 16, 8, 0, 8, 8, 8},
    {"rgb565be", 2, true, 11, 5, 0, 5, 6, 5},  {"rgb565le", 2, false, 11, 5, 0, 5, 6, 5},
    {"bgr565be", 2, true, 0, 5, 11, 5, 6, 5},  {"bgr565le", 2, false, 0, 5, 11, 5, 6, 5},
    {"rgb555be", 2, true, 10, 5, 0, 5, 5, 5},  {"rgb555le", 2, false, 10, 5, 0, 5, 5, 5},
    {"bgr555be", 2, true, 0, 5, 10, 5, 5, 5},  {"bgr555le", 2, false, 0, 5, 10, 5, 5, 5},
    {"rgb8", 1, false, 5, 2, 0, 3, 3, 2},      {"bgr8", 1, false, 0, 3, 6, 3, 3, 2},
    {"rgb4_byte", 1, false, 3, 1, 0, 1, 2, 1}, {"bgr4_byte", 1, false, 0, 1, 3, 1, 2, 1},
    {"gray", 1, false, 0, 0, 0, 8, 0, 0},
};

// Returns null for monow, pal8 and unknown names. frameColours depends on that to pass the first
// two through unchanged.
const PackedFormat* packedFormat(const std::string& name) {
  for (const PackedFormat& f : packedFormats)
    if (name == f.name)
      return &f;
  return nullptr;
}

// The source's levels: it was made with every component a widened level.
uint32_t levelOf(uint8_t value, int bits) {
  // Keeps the top bits: with 5 bits, 255 gives 31 and 132 gives 16. From 8 bits up the value is
  // already the level, and the shift count would otherwise go negative.
  return bits >= 8 ? value : uint32_t(value) >> (8 - bits);
}

// The source in FFmpeg's raw layout of the pixel format.
Bytes rawFrame(const std::string& format, const RgbImage& source) {
  const size_t pixels = size_t(source.width) * source.height;
  Bytes raw;
  auto at = [&](size_t p, int c) { return source.rgb[p * 3 + size_t(c)]; };
  if (format == "monow") {  // 1 bit a pixel, most significant first, 1 black
    // Rows start on a whole byte: 13 pixels take 2 bytes, the last 3 bits unused.
    const size_t rowBytes = (source.width + 7) / 8;
    raw.assign(rowBytes * source.height, 0);
    // Pixel 14 is column 1 of row 1, so it is mask 0x40 of byte 2. Red alone decides between black
    // and white, which is enough for a source whose pixels are one or the other.
    for (size_t p = 0; p < pixels; ++p)
      if (at(p, 0) < 128)
        raw[p / source.width * rowBytes + p % source.width / 8] |=
            uint8_t(0x80 >> (p % source.width % 8));
    return raw;
  }
  if (format == "pal8") {  // pixel p is index p; the palette follows, 0xAARRGGBB native
    // The index is one byte, so this holds for sources of at most 256 pixels.
    for (size_t p = 0; p < pixels; ++p)
      raw.push_back(uint8_t(p));
    // The palette is written at its full 256 entries. Those past the last pixel repeat the colour
    // of pixel 0, so they add no colour the source lacks.
    for (size_t k = 0; k < 256; ++k) {
      const size_t p = k < pixels ? k : 0;
      // Blue, green, red, alpha in memory read as 0xAARRGGBB on a little-endian machine.
      raw.insert(raw.end(), {at(p, 2), at(p, 1), at(p, 0), 255});
    }
    return raw;
  }
  const PackedFormat* f = packedFormat(format);
  // An unlisted name gives an empty frame, not one in a guessed layout.
  if (f == nullptr)
    return raw;
  for (size_t p = 0; p < pixels; ++p) {
    // Pure red in rgb565 is level 31 shifted by 11, 0xF800, stored as F8 00 by rgb565be and 00 F8
    // by rgb565le. For gray this line is the whole value.
    uint32_t value = levelOf(at(p, 0), f->redBits) << f->redShift;
    if (f->greenBits > 0)
      value |= levelOf(at(p, 1), f->greenBits) << f->greenShift | levelOf(at(p, 2), f->blueBits)
                                                                      << f->blueShift;
    // All the four-byte formats keep their colours in the low 24 bits, so alpha is the top byte:
    // written first for argb and abgr, last for bgra and rgba.
    if (f->bytes == 4)  // opaque, in the byte the channels leave
      value |= 0xFFu << 24;
    // The multiplication binds tighter than the shift, so the value moves by whole bytes. A
    // big-endian format starts with the highest byte, a little-endian one with the lowest.
    for (int k = 0; k < f->bytes; ++k)
      raw.push_back(uint8_t(value >> 8 * (f->bigEndian ? f->bytes - 1 - k : k)));
  }
  return raw;
}

// The colours of the frame: each level spread evenly over 0 to 255, but the
// 3-bit levels of rgb8 and bgr8, which FFmpeg makes 36 apart (7 is 252) in
// its palette and in its own conversion to rgb24.
RgbImage frameColours(const std::string& format, const RgbImage& source) {
  const PackedFormat* f = packedFormat(format);
  // These frames carry the source's components unreduced: gray has 8 bits, pal8 has the colours in
  // its palette, and monow has only black and white.
  if (f == nullptr || f->greenBits == 0)
    return source;
  const bool systematic = format == "rgb8" || format == "bgr8";
  RgbImage colours = source;
  // Always in red, green, blue order, to match k % 3 over the picture's bytes. Where a channel
  // sits in the stored value does not matter here.
  const int bits[3] = {f->redBits, f->greenBits, f->blueBits};
  for (size_t k = 0; k < colours.rgb.size(); ++k) {
    const int b = bits[k % 3];
    // In rgb8 a 3-bit level 5 becomes 180, where an even spread would give about 182; the 2-bit
    // blue beside it is still spread evenly, so its level 3 is 255.
    const uint32_t level = levelOf(source.rgb[k], b);
    colours.rgb[k] =
        systematic && b == 3 ? uint8_t(level * 36) : interop::scaleLevel(level, uint32_t(b));
  }
  return colours;
}

// Writes the source with the case's writer; "" or the writer's complaint.
std::string writeXwd(const ToolCase& c, const RgbImage& source, const interop::TempDir& scratch,
                     const std::string& out) {
  // The kind of file matters to the writer, not just its contents: in the table pnmtoxwd makes a
  // 1-bit dump from the PBM and visual class 0 from the PGM, but visual class 3 or 5 from a PPM.
  const xwdtool::PnmKind kind = c.source == Source::grey      ? xwdtool::PnmKind::pgm
                                : c.source == Source::bilevel ? xwdtool::PnmKind::pbm
                                                              : xwdtool::PnmKind::ppm;
  const std::string in = scratch.file(kind == xwdtool::PnmKind::pgm   ? "source.pgm"
                                      : kind == xwdtool::PnmKind::pbm ? "source.pbm"
                                                                      : "source.ppm");
  interop::Invocation invocation;
  // FFmpeg gets no image file. Its raw frame has no header, so the pixel format and size must be
  // stated, and before -i, where they apply to the input.
  if (c.writer == Writer::ffmpeg) {
    const std::string raw = scratch.file("source.raw");
    // The same name shapes the frame here and goes to -pix_fmt below. If the two differed, FFmpeg
    // would read the bytes in another layout or convert them, and the known picture would no
    // longer hold.
    testsupport::writeFile(raw, rawFrame(c.options[0], source));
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
                       std::to_string(source.width) + "x" + std::to_string(source.height),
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
      // pnmtoxwd writes its result to standard output, so that is sent to the file.
      invocation.stdoutFile = out;
    } else {
      if (c.writer == Writer::imageMagick)
        invocation.argv = {interop::imageMagick(), in};
      else
        invocation.argv = {"gm", "convert", in};
      // The options stand between input and output, so that they act on the picture once it has
      // been read and on how it is written.
      invocation.argv.insert(invocation.argv.end(), c.options.begin(), c.options.end());
      // The xwd: prefix sets the output format regardless of the file's name.
      invocation.argv.push_back("xwd:" + out);
    }
  }
  const interop::RunResult run = interop::runProgram(invocation);
  // Only the exit status counts: a writer that prints warnings but exits with 0 has succeeded. The
  // message is never empty on failure, which is what lets the caller compare with "".
  return run.exitCode == 0 ? "" : "exit " + std::to_string(run.exitCode) + ": " + run.error;
}

// Holds no state; it only carries the ToolCase to the test.
class ImageToolFile : public testing::TestWithParam<ToolCase> {};

TEST_P(ImageToolFile, ReadsTheKnownPicture) {
  const ToolCase& c = GetParam();
  const std::string writer = c.writer == Writer::imageMagick      ? interop::imageMagick()
                             : c.writer == Writer::graphicsMagick ? "gm"
                             : c.writer == Writer::netpbm         ? "pnmtoxwd"
                                                                  : "ffmpeg";
  INTEROP_REQUIRE(writer, "xwdtopnm", interop::imageMagick(), "gm", "ffmpeg");
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  const RgbImage source = makeSource(c.source);
  const RgbImage known = c.writer == Writer::ffmpeg ? frameColours(c.options[0], source) : source;
  const std::string file = scratch.file("written.xwd");
  ASSERT_EQ(writeXwd(c, source, scratch, file), "");

  const interop::ReadResult mine = interop::readXwd(Reader::module, file, scratch);
  const XwdPictureDescription& h = mine.header;
  const Header want = c.header;
  EXPECT_EQ(int(h.depth), want.depth);
  EXPECT_EQ(int(h.bitsPerPixel), want.bitsPerPixel);
  EXPECT_EQ(int(h.visualClass), want.visualClass);
  EXPECT_EQ(int(h.byteOrder), want.byteOrder);
  EXPECT_STREQ(interop::outcomeName(interop::compareImages(mine.image, known, tolerance)),
               interop::outcomeName(c.tool))
      << (mine.image.rgb.empty() ? mine.error : interop::worstPixel(mine.image, known));
  const std::string note = c.note;
  if (c.tool == refused) {
    EXPECT_STATUS(mine.status, xwdPictureStatusInconsistentHeader);
    EXPECT_NE(mine.report.problem.find(note), std::string::npos) << mine.report.problem;
  } else {
    EXPECT_STATUS(mine.status, statusOk) << mine.error;
    EXPECT_EQ(mine.report.undescribedPixels, 0u);
  }
  if (note == "xwud") {
    INTEROP_REQUIRE("Xvfb", "xwud", "xwd", "xwininfo");
    interop::XvfbServer server({96, 64, 24, 4});
    ASSERT_TRUE(server.running()) << server.failure();
    const interop::ReadResult shown = interop::showWithXwud(server, file, scratch);
    EXPECT_EQ(interop::compareImages(shown.image, mine.image, 0), Outcome::exact)
        << "xwud against the tool: "
        << (shown.image.rgb.empty() ? shown.error : interop::worstPixel(shown.image, mine.image));
  }

  interop::expectPeerOutcomes(file, known, tolerance, c.peers, scratch);
}

INSTANTIATE_TEST_SUITE_P(Writers, ImageToolFile, testing::ValuesIn(toolCases),
                         testsupport::CaseName());

// Every pixel format FFmpeg's XWD encoder takes is a case.
TEST(FfmpegFormats, EveryFormatTheEncoderTakesIsACase) {
  INTEROP_REQUIRE("ffmpeg");
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  const std::string out = scratch.file("encoder.txt");
  // The encoder's help goes to a file, which is read back as text below.
  ASSERT_EQ(
      interop::runProgram({{"ffmpeg", "-hide_banner", "-h", "encoder=xwd"}, "", out}).exitCode, 0);
  const std::vector<uint8_t> bytes = testsupport::readFile(out);
  const std::string text(bytes.begin(), bytes.end());
  const std::string label = "Supported pixel formats:";
  const size_t at = text.find(label);
  // Stops here if the label is not found, since at is used as a position from now on.
  ASSERT_NE(at, std::string::npos) << text;
  // Takes the rest of the label's line and leaves the splitting at blanks to the stream. If no
  // newline follows, find returns npos, the count stays huge and substr runs to the end of the
  // text.
  std::istringstream line(text.substr(at + label.size(), text.find('\n', at) - at - label.size()));
  // Sets make order and repeats irrelevant. Comparing them whole catches both directions: a format
  // the encoder offers without a case, and a case for a format it does not offer.
  std::set<std::string> offered, tested;
  for (std::string format; line >> format;)
    offered.insert(format);
  for (const ToolCase& c : toolCases)
    if (c.writer == Writer::ffmpeg)
      tested.insert(c.options[0]);
  EXPECT_EQ(offered, tested);
}

}  // namespace

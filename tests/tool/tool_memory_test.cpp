// Memory bounded by the input: a file of a few hundred bytes whose header
// claims a picture of hundreds of megabytes is refused as too short before
// the picture is allocated. The child's peak resident memory, as getrusage
// reports it, is measured against that of converting a tiny valid file in
// the same build (sanitizers included), not against a fixed figure.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "dump_bytes.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

using tooltest::bytesOf;

void putBig32(std::vector<uint8_t>* bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes->push_back(uint8_t(value >> shift));
}

void chunk(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& body) {
  putBig32(png, uint32_t(body.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png->insert(png->end(), typed.begin(), typed.end());
  putBig32(png, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// A PNG whose header claims width x height 8-bit RGB, with 64 deflated zero
// bytes of rows.
std::vector<uint8_t> claimingPng(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBig32(&header, width);
  putBig32(&header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk(&png, "IHDR", header);
  std::vector<uint8_t> raw(64, 0), packed(128);
  uLongf size = uLongf(packed.size());
  compress(packed.data(), &size, raw.data(), uLong(raw.size()));
  packed.resize(size);
  chunk(&png, "IDAT", packed);
  chunk(&png, "IEND", {});
  return png;
}

// A valid 2 x 2 RGB PNG with `extra` chunks before its rows.
std::vector<uint8_t> pngWith(const std::vector<std::vector<uint8_t>>& extra) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBig32(&header, 2);
  putBig32(&header, 2);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk(&png, "IHDR", header);
  for (const std::vector<uint8_t>& bytes : extra)
    png.insert(png.end(), bytes.begin(), bytes.end());
  std::vector<uint8_t> raw(14, 0x80), packed(128);
  raw[0] = raw[7] = 0;
  uLongf size = uLongf(packed.size());
  compress(packed.data(), &size, raw.data(), uLong(raw.size()));
  packed.resize(size);
  chunk(&png, "IDAT", packed);
  chunk(&png, "IEND", {});
  return png;
}

// A chunk as it stands in the file: length, type, data, CRC.
std::vector<uint8_t> chunkBytes(const char* type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> bytes;
  chunk(&bytes, type, body);
  return bytes;
}

// A chunk whose length claims more than the file holds: its data follows,
// cut short by the end of the rows.
std::vector<uint8_t> claimingChunk(const char* type, uint32_t length) {
  std::vector<uint8_t> bytes;
  putBig32(&bytes, length);
  for (const char* at = type; *at != '\0'; ++at)
    bytes.push_back(uint8_t(*at));
  for (const char* at = "Comment"; *at != '\0'; ++at)
    bytes.push_back(uint8_t(*at));
  bytes.push_back(0);
  return bytes;
}

// A compressed text chunk of `inflated` bytes of one letter.
std::vector<uint8_t> deflatedText(const char* type, size_t inflated) {
  std::vector<uint8_t> raw(inflated, 'a'), packed(compressBound(uLong(inflated)));
  uLongf size = uLongf(packed.size());
  compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
  packed.resize(size);
  std::vector<uint8_t> body;
  for (const char* at = "Comment"; *at != '\0'; ++at)
    body.push_back(uint8_t(*at));
  body.push_back(0);
  if (std::string(type) == "iTXt")
    body.insert(body.end(), {1, 0, 0, 0});  // compressed, method 0, no language or translation
  else
    body.push_back(0);  // method 0
  body.insert(body.end(), packed.begin(), packed.end());
  return chunkBytes(type, body);
}

std::vector<std::vector<uint8_t>> times(size_t count, const std::vector<uint8_t>& bytes) {
  return std::vector<std::vector<uint8_t>>(count, bytes);
}

// A version 7 header of the given shape, and 40 bytes of data.
std::vector<uint8_t> claimingXwd(uint32_t format, uint32_t depth, uint32_t bitsPerPixel,
                                 uint32_t bytesPerLine) {
  testdump::X11Fields f{.pixmap_format = format,
                        .pixmap_depth = depth,
                        .pixmap_width = 65535,
                        .pixmap_height = 2048,
                        .bitmap_unit = 32,
                        .bitmap_pad = 32,
                        .bits_per_pixel = bitsPerPixel,
                        .bytes_per_line = bytesPerLine,
                        .visual_class = depth == 24 ? 4u : 0u};
  if (depth == 24)
    f.red_mask = 0xFF0000, f.green_mask = 0xFF00, f.blue_mask = 0xFF;
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  bytes.resize(bytes.size() + 40, 0x5A);
  return bytes;
}

std::vector<uint8_t> claimingX10() {
  testdump::X10Fields f{.pixmap_width = 65535, .pixmap_height = 2048};
  std::vector<uint8_t> bytes = testdump::x10Header(f);
  bytes.resize(bytes.size() + 100, 0);
  return bytes;
}

struct ClaimCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

class HugeClaim : public testing::TestWithParam<ClaimCase> {};

long peakOfATinyConversion(const tooltest::ScratchDir& dir) {
  tooltest::writeFile(dir.path("tiny.xwd"), tooltest::smallXwd());
  const auto run = tooltest::runTool({"convert", dir.path("tiny.xwd"), dir.path("tiny.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.maxRssKiB;
}

TEST_P(HugeClaim, IsRefusedAsTooShortWithinAFewMebibytes) {
  const ClaimCase& c = GetParam();
  ASSERT_LT(c.bytes.size(), 400u);
  tooltest::ScratchDir dir;
  const long baseline = peakOfATinyConversion(dir);
  tooltest::writeFile(dir.path("in"), c.bytes);
  const auto run = tooltest::runTool({"convert", dir.path("in"), dir.path("out.png")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind("xwdtool: " + dir.path("in") + ": too short to hold its image: ", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find(": truncated (-103)\n"), std::string::npos) << run.err;
  EXPECT_LE(run.maxRssKiB, baseline + 8 * 1024)
      << "peak " << run.maxRssKiB << " KiB against " << baseline << " KiB for a tiny file";
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in", "tiny.png", "tiny.xwd"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HugeClaim,
    testing::Values(
        // 65535 x 2048 at 32 bits: 512 MiB of rows, 384 MiB of RGB.
        ClaimCase{"xwd_zpixmap_32_bits", claimingXwd(2, 24, 32, 65535 * 4)},
        // One bit a pixel: 16 MiB of rows would still be 384 MiB of RGB.
        ClaimCase{"xwd_xybitmap", claimingXwd(0, 1, 1, 8192)},
        ClaimCase{"xwd_version_6", claimingX10()},
        ClaimCase{"ppm_header_alone", bytesOf("P6\n30000 4000\n255\n")},
        ClaimCase{"pgm_a_few_rows", bytesOf("P5 16384 8192 255\n" + std::string(200, 'x'))},
        ClaimCase{"pam_with_alpha",
                  bytesOf("P7\nWIDTH 16384\nHEIGHT 8192\nDEPTH 4\nMAXVAL 255\nENDHDR\nxyz")},
        ClaimCase{"plain_ppm", bytesOf("P3 16000 8000 255\n1 2 3 4 5 6\n")},
        ClaimCase{"plain_pbm", bytesOf("P1 16000 8000\n0101010101\n")},
        // 16384 x 8192 RGB rows deflate to no fewer than 390 KB.
        ClaimCase{"png_tiny_idat", claimingPng(16384, 8192)}),
    testsupport::CaseName());

// A header that fits its file still converts: the refusal is the size alone.
TEST(HugeClaim, AFileThatHoldsItsImageIsConverted) {
  tooltest::ScratchDir dir;
  const std::vector<uint8_t> exact = bytesOf("P5 3 1 255\n\x10\x20\x30");
  tooltest::writeFile(dir.path("in.pgm"), exact);
  auto run = tooltest::runTool({"convert", dir.path("in.pgm"), dir.path("out.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<uint8_t> shorter = exact;
  shorter.pop_back();
  tooltest::writeFile(dir.path("short.pgm"), shorter);
  run = tooltest::runTool({"convert", dir.path("short.pgm"), dir.path("out.png")});
  EXPECT_EQ(run.err, "xwdtool: " + dir.path("short.pgm") +
                         ": too short to hold its image: 3 x 1 pixels need at least 3 bytes, the "
                         "file has 2 after its header: truncated (-103)\n");
}

// A PNM or PNG header whose size is empty or beyond the limits, in a file
// of a few bytes: refused in the picture library's words for that size
// (xwdPictureCheckSize), the same in every door, before rows are allocated.
struct SizeCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string reason;
  const char* status;
};

class SizeClaim : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeClaim, IsRefusedInTheLibrarysWordsWithinAFewMebibytes) {
  const SizeCase& c = GetParam();
  tooltest::ScratchDir dir;
  const long baseline = peakOfATinyConversion(dir);
  tooltest::writeFile(dir.path("in"), c.bytes);
  const auto run = tooltest::runTool({"convert", dir.path("in"), dir.path("out.xwd")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "xwdtool: " + dir.path("in") + ": cannot read (" + c.reason + "): " + c.status + "\n");
  EXPECT_LE(run.maxRssKiB, baseline + 8 * 1024)
      << "peak " << run.maxRssKiB << " KiB against " << baseline << " KiB for a tiny file";
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in", "tiny.png", "tiny.xwd"}));
}

std::string beyondTheLimits(const char* size) {
  return std::string("an image of ") + size +
         " pixels is beyond the limits of 65535 x 65535 and 134217728 pixels";
}

const char* const tooLarge = "image too large (-101)";
const char* const empty = "bad image data (-106)";

INSTANTIATE_TEST_SUITE_P(
    Table, SizeClaim,
    testing::Values(
        SizeCase{"ppm_65536_x_65536", bytesOf("P6 65536 65536 255\nabc"),
                 beyondTheLimits("65536 x 65536"), tooLarge},
        SizeCase{"pam_2_32_less_1_each_side",
                 bytesOf("P7\nWIDTH 4294967295\nHEIGHT 4294967295\nDEPTH 4\nMAXVAL 255\nENDHDR\n"),
                 beyondTheLimits("4294967295 x 4294967295"), tooLarge},
        SizeCase{"pbm_65535_x_65535", bytesOf("P4 65535 65535\nab"),
                 beyondTheLimits("65535 x 65535"), tooLarge},
        SizeCase{"pgm_width_0", bytesOf("P5 0 1 255\n"), "an image of 0 x 1 pixels has no pixels",
                 empty},
        SizeCase{"pgm_height_0", bytesOf("P5 1 0 255\n"), "an image of 1 x 0 pixels has no pixels",
                 empty},
        SizeCase{"png_65536_x_1", claimingPng(65536, 1), beyondTheLimits("65536 x 1"), tooLarge},
        SizeCase{"png_65535_x_65535", claimingPng(65535, 65535), beyondTheLimits("65535 x 65535"),
                 tooLarge},
        // A side of 0 is no PNG: libpng refuses the header before the size is asked.
        SizeCase{"png_height_0", claimingPng(1, 0), "Invalid IHDR data", empty}),
    testsupport::CaseName());

// Chunks libpng would read whole as their lengths say, or inflate and keep
// to the end of the read: a file of a few bytes, or of a few hundred KB,
// costs no more than a tiny one, whether it converts or not.
struct ChunkCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool converts;
};

class ChunkClaim : public testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkClaim, CostsNoMoreThanATinyFile) {
  const ChunkCase& c = GetParam();
  tooltest::ScratchDir dir;
  const long baseline = peakOfATinyConversion(dir);
  tooltest::writeFile(dir.path("in.png"), c.bytes);
  const auto run = tooltest::runTool({"convert", dir.path("in.png"), dir.path("out.xwd")});
  EXPECT_EQ(run.exitCode, c.converts ? 0 : 1) << run.err;
  if (!c.converts) {
    EXPECT_EQ(run.err.rfind("xwdtool: " + dir.path("in.png") + ": cannot read (", 0), 0u)
        << run.err;
  }
  EXPECT_LE(run.maxRssKiB, baseline + 8 * 1024)
      << "peak " << run.maxRssKiB << " KiB against " << baseline << " KiB for a tiny file";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChunkClaim,
    testing::Values(
        // 141 bytes whose text claims 2^31 - 1: libpng allocated all of it.
        ChunkCase{"text_claiming_2_gib", pngWith({claimingChunk("tEXt", 0x7FFFFFFF)}), false},
        // 100 texts of 7 MB each, kept to the end: 700 MB from 700 KB.
        ChunkCase{"compressed_texts", pngWith(times(100, deflatedText("zTXt", 7000000))), true},
        ChunkCase{"international_texts", pngWith(times(100, deflatedText("iTXt", 7000000))), true}),
    testsupport::CaseName());

}  // namespace

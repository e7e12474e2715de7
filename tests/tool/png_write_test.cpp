// The tool's PNG writer: every colour type it picks, cut into bands of every
// awkward size, at every compression level, decoded back by libpng to the
// image written and accepted by pngcheck.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "png_io.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

using xwdpicture::RgbImage;

// Writes generated images with writePng and checks that the files decode to the same pixels,
// whatever the level, thread count or band size. The generators are chosen for the colour type
// they lead the writer to: true colour, grey or a palette. Decoding goes straight through libpng
// and not the project's readPng, so a mistake shared by reader and writer cannot hide. Further
// tests compare the bytes written with different thread counts, drive the tool's compression
// option and provoke write failures. Every generator is deterministic, so a failing case can be
// repeated exactly.
RgbImage makeImage(uint32_t width, uint32_t height,
                   const std::function<uint32_t(uint32_t, uint32_t)>& pixel) {
  RgbImage image{width, height, {}};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      image.rgb.insert(image.rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
  }
  return image;
}

// More than 256 colours: smooth in x, stepped in y, a little noise.
RgbImage colourful(uint32_t width, uint32_t height) {
  // At (0, 0) all three channels are 0, which is why the 1 by 1 case below expects grey, colour
  // type 0, and not RGB.
  return makeImage(width, height, [](uint32_t x, uint32_t y) {
    return (x * 7 & 0xFF) << 16 | ((y * 5 + x / 2) & 0xFF) << 8 |
           (((x * 31 + y * 17) ^ (x * y)) & 0xFF);
  });
}

RgbImage greys(uint32_t width, uint32_t height) {
  return makeImage(width, height, [](uint32_t x, uint32_t y) {
    // The mask wraps the ramp: in the 33 by 29 case the largest sum is 32 * 9 + 28 * 4 = 400,
    // stored as 144.
    const uint32_t v = (x * 9 + y * 4) & 0xFF;
    return v << 16 | v << 8 | v;
  });
}

// count colours (not grey), in bands and runs so that the palette is used unevenly.
RgbImage fewColours(uint32_t width, uint32_t height, uint32_t count) {
  return makeImage(width, height, [count](uint32_t x, uint32_t y) {
    const uint32_t k = (x / 3 + y * 2) % count;
    // Multiplying by 13, an odd number, gives each k below 256 its own blue value, so no two
    // indices share a colour. Red never equals blue, since that needs 28k to leave 1 modulo 256,
    // so no entry is grey. Index 0 gives 0x00C801 and index 1 gives 0x29C70E.
    return (k * 41 & 0xFF) << 16 | (200 - k % 200) << 8 | (k * 13 + 1) % 256;
  });
}

// Noise that deflate cannot shrink: stored and fixed blocks get exercised.
RgbImage noise(uint32_t width, uint32_t height) {
  uint32_t state = 12345;
  // The state is captured by reference so that it advances from pixel to pixel; makeImage's fixed
  // row order then makes the noise the same on every run.
  return makeImage(width, height, [&state](uint32_t, uint32_t) {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  });
}

// The image is a factory, so its pixels are built when the case runs and not when the table is set
// up. The type and depth are expectations; the threads and band size are passed to the writer.
struct WriteCase {
  const char* name;
  std::function<RgbImage()> image;
  uint8_t colourType;  // as IHDR states it
  uint8_t bitDepth;
  uint32_t threads;
  uint64_t bandBytes;  // 0: the writer's own
};

class PngWrite : public testing::TestWithParam<WriteCase> {};

RgbImage decodeWithLibpng(const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  RgbImage image;
  // A failure is recorded without stopping the test, and the image returned is still empty, so the
  // caller's comparison has something to work on.
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    ADD_FAILURE() << path << ": " << png.message;
    return image;
  }
  // The format must be set after the header is read, which fills it in, and before PNG_IMAGE_SIZE,
  // which derives the buffer size from it.
  png.format = PNG_FORMAT_RGB;
  image.width = png.width;
  image.height = png.height;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << png.message;
    png_image_free(&png);
  }
  return image;
}

bool pngcheckAccepts(const std::string& path) {
  // The single quotes protect spaces in the path, but the path itself must not contain a single
  // quote.
  const std::string command = "pngcheck -q '" + path + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST_P(PngWrite, DecodesToTheImageAtEveryLevel) {
  // A missing pngcheck fails the test instead of skipping it, so the second opinion on the files
  // cannot drop out unnoticed.
  ASSERT_EQ(std::system("command -v pngcheck >/dev/null 2>&1"), 0)
      << "pngcheck is not installed (scripts/packages.sh lists it)";
  const WriteCase& c = GetParam();
  const RgbImage image = c.image();
  tooltest::ScratchDir dir;
  for (int32_t level : {0, 1, xwdtool::pngLevelDefault, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string path = dir.path("out-" + std::to_string(level) + ".png");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    xwdtool::PngDeflateOptions options;
    options.level = level;
    options.threads = c.threads;
    options.bandBytes = c.bandBytes;
    std::string detail;
    const Status status = xwdtool::writePng(file, image, &detail, options);
    // Closing comes before the status check, so the file is closed even when writing failed, and
    // before the read below, which needs the buffered bytes flushed.
    ASSERT_EQ(std::fclose(file), 0);
    ASSERT_STATUS(status, statusOk) << detail;

    const std::vector<uint8_t> bytes = tooltest::readFile(path);
    ASSERT_GT(bytes.size(), 26u);
    // The signature takes 8 bytes, the chunk length and type 8 more, and width and height another
    // 8, which puts the bit depth at offset 24 and the colour type at 25.
    EXPECT_EQ(bytes[24], c.bitDepth) << "IHDR bit depth";
    EXPECT_EQ(bytes[25], c.colourType) << "IHDR colour type";
    EXPECT_EQ(tooltest::firstDifference(decodeWithLibpng(path), image), "");
    EXPECT_TRUE(pngcheckAccepts(path)) << "pngcheck refuses " << path;
  }
}

// An RGB row costs a filter byte plus three bytes a pixel, so 64 pixels take 193 bytes and 400
// take 1201. Palette depth is the smallest of 1, 2, 4 or 8 bits that holds the count: 3 colours
// need 2 bits, 16 need 4. A width of 13 makes rows of the narrow depths end inside a byte.
INSTANTIATE_TEST_SUITE_P(
    Table, PngWrite,
    testing::Values(
        WriteCase{"one_black_pixel", [] { return colourful(1, 1); }, 0, 8, 4, 0},
        WriteCase{"rgb_one_row", [] { return colourful(300, 1); }, 2, 8, 4, 0},
        // A band a row, more threads than rows.
        WriteCase{"rgb_fewer_rows_than_threads", [] { return colourful(120, 3); }, 2, 8, 8, 1},
        // Bands of 5 rows (5 x 193 bytes), the last of 2.
        WriteCase{"rgb_rows_not_a_multiple_of_the_band", [] { return colourful(64, 37); }, 2, 8, 3,
                  5 * 193},
        // Bands of 34 rows of 1201 bytes, each over 32 KiB.
        WriteCase{"rgb_bands_over_32_KiB", [] { return colourful(400, 300); }, 2, 8, 4, 40000},
        // Bands of 2 rows: the 32 KiB before a band reach back over many bands.
        WriteCase{"rgb_dictionary_over_many_bands", [] { return colourful(400, 120); }, 2, 8, 6,
                  2000},
        WriteCase{"rgb_one_thread", [] { return colourful(400, 120); }, 2, 8, 1, 2000},
        WriteCase{"rgb_noise", [] { return noise(256, 200); }, 2, 8, 4, 65536},
        WriteCase{"grey", [] { return greys(33, 29); }, 0, 8, 3, 100},
        WriteCase{"palette_2_colours", [] { return fewColours(13, 11, 2); }, 3, 1, 4, 1},
        WriteCase{"palette_3_colours", [] { return fewColours(13, 11, 3); }, 3, 2, 4, 7},
        WriteCase{"palette_16_colours", [] { return fewColours(13, 40, 16); }, 3, 4, 4, 30},
        WriteCase{"palette_200_colours", [] { return fewColours(64, 64, 200); }, 3, 8, 4, 500},
        WriteCase{"palette_256_colours_default_bands", [] { return fewColours(1000, 900, 256); }, 3,
                  8, 0, 0},
        WriteCase{"rgb_default_bands", [] { return colourful(1000, 900); }, 2, 8, 0, 0}),
    testsupport::CaseName());

// Where the bands fall depends on the size alone, so any number of threads
// writes the same file.
TEST(PngWriteThreads, WriteTheSameBytesOnAnyNumber) {
  const RgbImage image = colourful(500, 260);
  tooltest::ScratchDir dir;
  std::vector<std::vector<uint8_t>> files;
  for (uint32_t threads : {1u, 2u, 7u}) {
    const std::string path = dir.path("t" + std::to_string(threads) + ".png");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    xwdtool::PngDeflateOptions options;
    options.threads = threads;
    // Rows are 1501 bytes here, about 390 KB in all, so this size leaves enough bands to occupy
    // all seven threads.
    options.bandBytes = 20000;
    ASSERT_STATUS(xwdtool::writePng(file, image, nullptr, options), statusOk);
    ASSERT_EQ(std::fclose(file), 0);
    files.push_back(tooltest::readFile(path));
  }
  EXPECT_BYTES(files[0], files[1]);
  EXPECT_BYTES(files[0], files[2]);
}

// `convert --compression` takes the names and the levels, and nothing else.
TEST(PngCompressionOption, TakesNamesAndLevels) {
  tooltest::ScratchDir dir;
  const RgbImage image = colourful(90, 70);
  const std::string in = dir.path("in.png");
  std::FILE* file = std::fopen(in.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_STATUS(xwdtool::writePng(file, image, nullptr), statusOk);
  ASSERT_EQ(std::fclose(file), 0);
  for (const char* value : {"fast", "default", "best", "0", "9"}) {
    const std::string out = dir.path(std::string("out-") + value + ".png");
    const auto run = tooltest::runTool({"convert", "--compression", value, in, out});
    ASSERT_EQ(run.exitCode, 0) << value << ": " << run.err;
    EXPECT_EQ(tooltest::firstDifference(decodeWithLibpng(out), image), "") << value;
  }
  // Each value is just outside what is accepted: a level too high, a near-miss name, a negative
  // number and an empty string. Exit code 2 sets a bad option apart from the 1 given for a file
  // that fails.
  for (const char* value : {"10", "fastest", "-1", ""}) {
    const auto run = tooltest::runTool({"convert", "--compression", value, in, dir.path("x.png")});
    EXPECT_EQ(run.exitCode, 2) << value;
  }
}

TEST(PngWriteFailure, IsReportedForAFullDiskAndBadSettings) {
  const RgbImage image = colourful(200, 50);
  // Where /dev/full cannot be opened this part is passed over; the bad settings below are still
  // checked.
  if (std::FILE* full = std::fopen("/dev/full", "wb")) {
    // Unbuffered, so that the first chunk already fails.
    std::setvbuf(full, nullptr, _IONBF, 0);
    xwdtool::PngDeflateOptions options;
    options.threads = 3;
    // Rows are 601 bytes, so 50 of them fill many bands, and the error must come back while
    // several threads share the work.
    options.bandBytes = 1000;
    EXPECT_STATUS(xwdtool::writePng(full, image, nullptr, options), statusWriteFailed);
    std::fclose(full);
  }
  tooltest::ScratchDir dir;
  std::FILE* file = std::fopen(dir.path("bad.png").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  xwdtool::PngDeflateOptions options;
  // The file is open and writable, so the refusals below can come only from the level, one past
  // the highest, and then from an image without pixels.
  options.level = 10;
  EXPECT_STATUS(xwdtool::writePng(file, image, nullptr, options), statusBadFormat);
  EXPECT_STATUS(xwdtool::writePng(file, RgbImage{}, nullptr), statusBadFormat);
  std::fclose(file);
}

}  // namespace

// Dumps of a real X server, at every depth and visual class it offers, read
// back against the colours painted on its screen: a root pattern of two
// colours from xsetroot and two xlogo windows of a known border and
// background, dumped by xwd as ZPixmap and as XYPixmap.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "peer_images.h"
#include "peer_programs.h"
#include "xvfb_server.h"

namespace {

using interop::Outcome;
using interop::Reader;
using interop::RgbImage;

constexpr int screenWidth = 64, screenHeight = 48;

struct Colour {
  const char* name;
  uint8_t r, g, b;
};

// Root pattern foreground and background, then border and background of
// window A and of window B.
constexpr std::array<Colour, 6> painted{{{"#ff0000", 255, 0, 0},
                                         {"#0000ff", 0, 0, 255},
                                         {"#00ff00", 0, 255, 0},
                                         {"#ffff00", 255, 255, 0},
                                         {"#ffffff", 255, 255, 255},
                                         {"#c08040", 192, 128, 64}}};

// An X bitmap tiled over the root from its origin: bit x of row y, least
// significant bit first, is the foreground.
constexpr std::array<uint8_t, 4> rootBits{0x0f, 0x0f, 0xf0, 0x33};
constexpr int rootBitsWidth = 8;

struct Window {
  const char* name;
  int x, y, width, height, border;
  int borderColour, backgroundColour;  // indices into `painted`
};
constexpr std::array<Window, 2> windows{
    {{"interopA", 6, 8, 20, 12, 3, 2, 3}, {"interopB", 36, 26, 16, 10, 2, 4, 5}}};

// Which painted colour each screen pixel shows.
std::vector<int> paintedLabels() {
  std::vector<int> labels(screenWidth * screenHeight);
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      int label = rootBits[y % rootBits.size()] >> (x % rootBitsWidth) & 1 ? 0 : 1;
      for (const Window& w : windows) {
        const int ox = x - w.x, oy = y - w.y;
        const int outerW = w.width + 2 * w.border, outerH = w.height + 2 * w.border;
        if (ox < 0 || oy < 0 || ox >= outerW || oy >= outerH)
          continue;
        const bool inside =
            ox >= w.border && oy >= w.border && ox < w.border + w.width && oy < w.border + w.height;
        label = inside ? w.backgroundColour : w.borderColour;
      }
      labels[y * screenWidth + x] = label;
    }
  return labels;
}

// What the screen should show: the painted colours, or their grey levels
// on a grey visual (the server's weighting of red, green and blue).
RgbImage truthImage(bool grey) {
  RgbImage image{screenWidth, screenHeight, {}};
  for (int label : paintedLabels()) {
    const Colour& c = painted[label];
    if (grey) {
      const uint8_t level = uint8_t((30 * c.r + 59 * c.g + 11 * c.b) / 100);
      image.rgb.insert(image.rgb.end(), {level, level, level});
    } else {
      image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
    }
  }
  return image;
}

// What the module is to make of a screen's dumps.
enum class Expect {
  colours,       // the painted colours, to the precision of the visual
  indices,       // the regions, each one colour: the colormap indices, not the colours
  otherColours,  // not the painted colours
  refused,       // statusBadFormat
};

struct ScreenCase {
  const char* name;
  int depth;
  int visualClass;  // X's numbers: 0 StaticGray ... 5 DirectColor
  Expect expect;
  int tolerance;  // largest component error the visual allows
  bool grey;
  Outcome module;  // against the truth, both dumps alike
  // The independent readers against the truth, ZPixmap then XYPixmap, and
  // whether each agrees with the module on the ZPixmap dump.
  Outcome xwdtopnmZ, xwdtopnmXY, magickZ, magickXY;
  bool xwdtopnmAgrees, magickAgrees;
};

std::ostream& operator<<(std::ostream& out, const ScreenCase& c) {
  return out << c.name;
}

constexpr Outcome exact = Outcome::exact, close = Outcome::close, wrong = Outcome::wrong,
                  refused = Outcome::refused;

const ScreenCase screenCases[] = {
    {"depth8_StaticGray", 8, 0, Expect::colours, 2, true, exact, exact, refused, refused, exact,
     true, false},
    {"depth8_GrayScale", 8, 1, Expect::colours, 2, true, exact, exact, refused, refused, exact,
     true, false},
    {"depth8_StaticColor", 8, 2, Expect::colours, 43, false, close, close, refused, wrong, wrong,
     true, false},
    {"depth8_PseudoColor", 8, 3, Expect::colours, 0, false, exact, exact, refused, exact, exact,
     true, true},
    {"depth8_TrueColor", 8, 4, Expect::otherColours, 0, false, wrong, wrong, refused, refused,
     refused, false, false},
    {"depth8_DirectColor", 8, 5, Expect::otherColours, 0, false, wrong, exact, refused, refused,
     refused, false, false},
    {"depth15_TrueColor", 15, 4, Expect::colours, 8, false, close, close, refused, close, refused,
     true, true},
    {"depth15_DirectColor", 15, 5, Expect::indices, 0, false, wrong, wrong, refused, exact, refused,
     false, false},
    {"depth16_TrueColor", 16, 4, Expect::colours, 8, false, close, close, refused, close, refused,
     true, true},
    {"depth16_DirectColor", 16, 5, Expect::indices, 0, false, wrong, wrong, refused, exact, refused,
     false, false},
    {"depth24_TrueColor", 24, 4, Expect::colours, 0, false, exact, exact, refused, exact, refused,
     true, true},
    {"depth24_DirectColor", 24, 5, Expect::indices, 0, false, wrong, wrong, refused, exact, refused,
     false, false},
    {"depth30_TrueColor", 30, 4, Expect::refused, 4, false, refused, close, refused, close, refused,
     false, false},
    {"depth30_DirectColor", 30, 5, Expect::refused, 4, false, refused, wrong, refused, close,
     refused, false, false},
};

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool writeRootBitmap(const std::string& path) {
  std::ofstream file(path);
  file << "#define root_width " << rootBitsWidth << "\n#define root_height " << rootBits.size()
       << "\nstatic char root_bits[] = {\n";
  for (size_t k = 0; k < rootBits.size(); ++k)
    file << (k ? ", " : "   ") << "0x" << std::hex << int(rootBits[k]) << std::dec;
  file << "};\n";
  return bool(file);
}

// Until the server has mapped the window (it paints border and background
// as it maps).
bool waitViewable(const interop::TempDir& scratch, const std::string& display,
                  const std::string& name) {
  const std::string out = scratch.file("xwininfo.txt");
  for (int attempt = 0; attempt < 400; ++attempt) {
    interop::Invocation invocation{{"xwininfo", "-name", name}, "", out, display};
    if (interop::runProgram(invocation).exitCode == 0 &&
        slurp(out).find("IsViewable") != std::string::npos)
      return true;
    usleep(25000);
  }
  return false;
}

// The regions are right and each has one colour; which colour is the
// visual's business.
void expectStructure(const RgbImage& image) {
  const std::vector<int> labels = paintedLabels();
  std::array<int, painted.size()> first;
  first.fill(-1);
  for (size_t p = 0; p < labels.size(); ++p) {
    const int label = labels[p];
    if (first[label] < 0) {
      first[label] = int(p);
      continue;
    }
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(image.rgb[p * 3 + c], image.rgb[size_t(first[label]) * 3 + c])
          << "pixel (" << p % screenWidth << ", " << p / screenWidth << ") of colour "
          << painted[label].name;
  }
  for (size_t a = 0; a < painted.size(); ++a)
    for (size_t b = a + 1; b < painted.size(); ++b) {
      const uint8_t* ca = &image.rgb[size_t(first[a]) * 3];
      const uint8_t* cb = &image.rgb[size_t(first[b]) * 3];
      EXPECT_FALSE(ca[0] == cb[0] && ca[1] == cb[1] && ca[2] == cb[2])
          << painted[a].name << " and " << painted[b].name << " decode alike";
    }
}

// The documented reading of a ZPixmap dump from the bytes of the file: a
// pixel of 8 bits or less is colormap entry number pixel (the entry's own
// pixel field unread; black past the last entry), a wider one is read
// little-endian and split from its top bits into red, green and blue.
RgbImage documentedReading(const std::string& path) {
  const std::string file = slurp(path);
  auto field = [&](size_t offset) -> uint32_t {
    if (offset + 4 > file.size())
      return 0;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k)
      v = v << 8 | uint8_t(file[offset + k]);
    return v;
  };
  const uint32_t headerSize = field(0), depth = field(12), w = field(16), h = field(20);
  const uint32_t bitsPerPixel = field(44), bytesPerLine = field(48), ncolors = field(76);
  const size_t data = size_t(headerSize) + 12 * size_t(ncolors);
  RgbImage image{w, h, {}};
  if (bitsPerPixel % 8 != 0 || data + size_t(bytesPerLine) * h > file.size())
    return RgbImage{};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t value = 0;
      for (uint32_t k = bitsPerPixel / 8; k-- > 0;)
        value = value << 8 |
                uint8_t(file[data + size_t(y) * bytesPerLine + x * (bitsPerPixel / 8) + k]);
      if (depth <= 8) {
        const size_t entry = size_t(headerSize) + 12 * size_t(value);
        const bool known = value < ncolors;
        for (size_t c = 0; c < 3; ++c)
          image.rgb.push_back(known ? uint8_t(file[entry + 4 + 2 * c]) : 0);
        continue;
      }
      const uint32_t bits = depth >= 24 ? 24 : depth;
      value &= (1u << bits) - 1;
      const uint32_t blue = bits / 3, red = bits / 3, green = bits - 2 * (bits / 3);
      image.rgb.push_back(interop::widen(value >> (blue + green) & ((1u << red) - 1), red));
      image.rgb.push_back(interop::widen(value >> blue & ((1u << green) - 1), green));
      image.rgb.push_back(interop::widen(value & ((1u << blue) - 1), blue));
    }
  return image;
}

class XServerDump : public testing::TestWithParam<ScreenCase> {};

TEST_P(XServerDump, DecodesThePaintedScreen) {
  INTEROP_REQUIRE("Xvfb", "xsetroot", "xlogo", "xwininfo", "xwd", "xwdtopnm",
                  interop::imageMagick());
  const ScreenCase& c = GetParam();
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  interop::XvfbServer server({screenWidth, screenHeight, c.depth, c.visualClass});
  ASSERT_TRUE(server.running()) << server.failure();
  const std::string& display = server.display();

  const std::string bitmap = scratch.file("root.xbm");
  ASSERT_TRUE(writeRootBitmap(bitmap));
  interop::RunResult run = interop::runProgram(
      {{"xsetroot", "-bitmap", bitmap, "-fg", painted[0].name, "-bg", painted[1].name},
       "",
       "",
       display});
  ASSERT_EQ(run.exitCode, 0) << run.error;
  std::vector<pid_t> clients;
  for (const Window& w : windows) {
    const std::string geometry = std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
                                 std::to_string(w.x) + "+" + std::to_string(w.y);
    // Logo and background alike: the window is one colour inside its border.
    const char* inside = painted[w.backgroundColour].name;
    clients.push_back(interop::startProcess(
        {{"xlogo", "-name", w.name, "-geometry", geometry, "-bw", std::to_string(w.border), "-bd",
          painted[w.borderColour].name, "-bg", inside, "-fg", inside},
         "",
         "",
         display}));
  }
  bool mapped = true;
  for (const Window& w : windows)
    mapped = mapped && waitViewable(scratch, display, w.name);

  const std::string zDump = scratch.file("z.xwd"), xyDump = scratch.file("xy.xwd");
  interop::RunResult zRun =
      interop::runProgram({{"xwd", "-root", "-silent", "-out", zDump}, "", "", display});
  interop::RunResult xyRun =
      interop::runProgram({{"xwd", "-root", "-silent", "-xy", "-out", xyDump}, "", "", display});
  for (pid_t client : clients)
    interop::stopProcess(client);
  ASSERT_TRUE(mapped) << "the xlogo windows never mapped";
  ASSERT_EQ(zRun.exitCode, 0) << zRun.error;
  ASSERT_EQ(xyRun.exitCode, 0) << xyRun.error;

  const RgbImage truth = truthImage(c.grey);
  const interop::ReadResult z = interop::readXwd(Reader::module, zDump, scratch);
  const interop::ReadResult xy = interop::readXwd(Reader::module, xyDump, scratch);
  switch (c.expect) {
    case Expect::refused:
      EXPECT_EQ(z.status, statusBadFormat);
      EXPECT_EQ(xy.status, statusBadFormat);
      break;
    case Expect::colours:
      ASSERT_EQ(z.status, statusOk);
      ASSERT_EQ(xy.status, statusOk);
      EXPECT_STREQ(interop::outcomeName(interop::compareImages(z.image, truth, c.tolerance)),
                   interop::outcomeName(c.module))
          << interop::worstPixel(z.image, truth);
      EXPECT_EQ(interop::compareImages(xy.image, z.image, 0), Outcome::exact)
          << "XYPixmap against ZPixmap: " << interop::worstPixel(xy.image, z.image);
      break;
    case Expect::indices:
    case Expect::otherColours:
      ASSERT_EQ(z.status, statusOk);
      ASSERT_EQ(xy.status, statusOk);
      EXPECT_EQ(interop::compareImages(z.image, truth, 8), Outcome::wrong);
      {
        const RgbImage documented = documentedReading(zDump);
        EXPECT_EQ(interop::compareImages(z.image, documented, 0), Outcome::exact)
            << interop::worstPixel(z.image, documented);
      }
      if (c.expect == Expect::indices)
        expectStructure(z.image);
      EXPECT_EQ(interop::compareImages(xy.image, z.image, 0), Outcome::exact)
          << "XYPixmap against ZPixmap: " << interop::worstPixel(xy.image, z.image);
      break;
  }

  // What the independent readers make of the same files, against the truth,
  // and whether they agree with the module on the ZPixmap dump.
  const Outcome want[4] = {c.xwdtopnmZ, c.xwdtopnmXY, c.magickZ, c.magickXY};
  const bool wantAgree[2] = {c.xwdtopnmAgrees, c.magickAgrees};
  const int tolerance = std::max(c.tolerance, 2);
  int k = 0;
  for (Reader reader : {Reader::xwdtopnm, Reader::imageMagick})
    for (const std::string& file : {zDump, xyDump}) {
      const char* layout = file == zDump ? "ZPixmap" : "XYPixmap";
      const interop::ReadResult theirs = interop::readXwd(reader, file, scratch);
      const Outcome got = interop::compareImages(theirs.image, truth, tolerance);
      EXPECT_STREQ(interop::outcomeName(got), interop::outcomeName(want[k]))
          << interop::readerName(reader) << " on the " << layout << " dump: "
          << (theirs.image.rgb.empty() ? theirs.error : interop::worstPixel(theirs.image, truth));
      if (file == zDump) {
        const Outcome between = interop::compareImages(theirs.image, z.image, tolerance);
        const bool agrees =
            !z.image.rgb.empty() && !theirs.image.rgb.empty() && between != Outcome::wrong;
        EXPECT_EQ(agrees, wantAgree[k / 2])
            << interop::readerName(reader)
            << " against the module: " << interop::worstPixel(theirs.image, z.image);
      }
      ++k;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, XServerDump, testing::ValuesIn(screenCases),
                         [](const testing::TestParamInfo<ScreenCase>& param) {
                           return std::string(param.param.name);
                         });

// The cases cover every visual class the server offers at each depth.
TEST(XServerVisuals, EveryClassOfferedIsACase) {
  INTEROP_REQUIRE("Xvfb", "xdpyinfo");
  const char* classNames[] = {"StaticGray",  "GrayScale", "StaticColor",
                              "PseudoColor", "TrueColor", "DirectColor"};
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  for (int depth : {8, 15, 16, 24, 30}) {
    interop::XvfbServer server({screenWidth, screenHeight, depth, -1});
    ASSERT_TRUE(server.running()) << server.failure();
    const std::string out = scratch.file("xdpyinfo.txt");
    ASSERT_EQ(interop::runProgram({{"xdpyinfo"}, "", out, server.display()}).exitCode, 0);
    const std::string info = slurp(out);
    std::set<int> offered, tested;
    // Each visual: "depth:    N planes" then "class:    Name".
    for (size_t at = info.find("visual id:"); at != std::string::npos;
         at = info.find("visual id:", at + 1)) {
      const size_t classAt = info.find("class:", at), depthAt = info.find("depth:", at);
      if (classAt == std::string::npos || depthAt == std::string::npos)
        break;
      if (std::atoi(info.c_str() + depthAt + 6) != depth)
        continue;
      for (int k = 0; k < 6; ++k)
        if (info.compare(info.find_first_not_of(' ', classAt + 6), std::strlen(classNames[k]),
                         classNames[k]) == 0)
          offered.insert(k);
    }
    for (const ScreenCase& c : screenCases)
      if (c.depth == depth)
        tested.insert(c.visualClass);
    EXPECT_EQ(offered, tested) << "depth " << depth;
  }
}

}  // namespace

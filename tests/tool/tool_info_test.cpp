// `xwdtool info`: the report of each file, and what a file that fails gets.
#include <gtest/gtest.h>

#include <algorithm>

#include "case_names.h"
#include "dump_bytes.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

// The 8 bytes added are the image data, two rows of 4. Class 0 is StaticGray, which needs no
// colormap, so the plain good file gives info nothing to complain of.
std::vector<uint8_t> version7File() {
  testdump::X11Fields f;  // 4 x 2, 8 bits, rows of 4 bytes
  f.visual_class = 0;
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  bytes.resize(bytes.size() + 8, 7);
  return bytes;
}

// A version 7 file: header, the window name after it, colormap entries, and
// dataBytes of image data.
std::vector<uint8_t> x11File(testdump::X11Fields fields, const std::string& name,
                             uint32_t colormapEntries, size_t dataBytes) {
  // The header size covers the 100 fixed bytes, the name and one byte more for its terminator:
  // "planes" gives 107, an empty name 101.
  fields.header_size = uint32_t(100 + name.size() + 1);
  fields.ncolors = colormapEntries;
  std::vector<uint8_t> bytes = testdump::x11Header(fields);
  // The copy overwrites bytes in place and does not grow the vector, so x11Header must already
  // return header_size bytes for the name to fit.
  std::copy(name.begin(), name.end(), bytes.begin() + 100);
  // The entries go between the name and the pixels, as a reader finds the image data by skipping
  // ncolors entries after the header.
  for (uint32_t k = 0; k < colormapEntries; ++k)
    testdump::append(bytes, testdump::x11ColorBig(k, 0xFFFF, 0, 0));
  // The size grows from what is there already, so dataBytes is exactly what follows the colormap,
  // whatever the length of the name.
  bytes.resize(bytes.size() + dataBytes, 0);
  return bytes;
}

// Depth 24 at 32 bits a pixel as an X server on a little-endian machine
// dumps it, under a window name that needs escaping.
std::vector<uint8_t> trueColourFile() {
  testdump::X11Fields f{.pixmap_depth = 24,
                        .pixmap_width = 2,
                        .pixmap_height = 1,
                        .byte_order = 0,
                        .bitmap_unit = 32,
                        .bitmap_bit_order = 0,
                        .bitmap_pad = 32,
                        .bits_per_pixel = 32,
                        .bytes_per_line = 8,
                        .visual_class = 4,
                        .red_mask = 0xFF0000,
                        .green_mask = 0xFF00,
                        .blue_mask = 0xFF,
                        .colormap_entries = 256,
                        .window_width = 300,
                        .window_height = 200,
                        .window_x = uint32_t(-5),
                        .window_y = 40,
                        .window_bdrwidth = 1};
  return x11File(f, "say \"hi\"\\\x1b[2J", 0, 8);
}

// Three planes of 40 pixels: rows of 8 bytes a plane, 48 bytes in all.
std::vector<uint8_t> planesFile() {
  // A row of 40 one-bit pixels takes 5 bytes, which the 32-bit pad rounds up to 8. The height
  // stays at the default of 2, so three planes of two rows make 3 x 2 x 8 = 48.
  testdump::X11Fields f{.pixmap_format = 1,
                        .pixmap_depth = 3,
                        .pixmap_width = 40,
                        .bitmap_unit = 32,
                        .bitmap_pad = 32,
                        .bits_per_pixel = 1,
                        .bytes_per_line = 8,
                        .visual_class = 0,
                        .colormap_entries = 8};
  // Two entries are stored although colormap_entries says 8; the reports must give both numbers.
  return x11File(f, "planes", 2, 48);
}

std::vector<uint8_t> version6File() {
  testdump::X10Fields fields{.display_type = 1,
                             .display_planes = 1,
                             .pixmap_width = 33,
                             .window_width = 33,
                             .window_x = 10,
                             .window_y = 0xFFFE,
                             .window_bdrwidth = 2,
                             .window_ncolors = 2};
  std::vector<uint8_t> bytes = testdump::x10Header(fields);  // 33 x 2: rows of 8 bytes
  testdump::append(bytes, testdump::x10ColorBig(0, 0, 0, 0));
  testdump::append(bytes, testdump::x10ColorBig(1, 0xFFFF, 0xFFFF, 0xFFFF));
  bytes.resize(bytes.size() + 16, 0);
  return bytes;
}

// Pixels of 12 bits, a size X never stores them in.
std::vector<uint8_t> contradictoryFile() {
  // The sizes agree with each other: 4 pixels of 12 bits are 6 bytes a row, and two rows are 12
  // bytes. Only the pixel size itself is left as a reason to refuse the picture.
  testdump::X11Fields f{
      .pixmap_depth = 12, .bits_per_pixel = 12, .bytes_per_line = 6, .visual_class = 0};
  return x11File(f, "", 0, 12);
}

// The module's own 16-bit file: DirectColor, masks 0.
std::vector<uint8_t> noMasksFile() {
  // Four 16-bit pixels fill the 8 bytes of a row, and two rows make 16. With no mask to say where
  // the channels lie, the report is expected to carry a note, not a problem.
  testdump::X11Fields f{
      .pixmap_depth = 16, .bits_per_pixel = 16, .bytes_per_line = 8, .visual_class = 5};
  return x11File(f, "", 0, 16);
}

// 131076 x 32768 bytes is 2^32 + 2^17: past what 32 bits count.
std::vector<uint8_t> hugeDataFile() {
  // Counted in 32 bits the size would wrap to 131072, while the report must say 4295098368. The
  // file holds just 16 bytes of data, so the figure has to come from the header, and info must not
  // fail for the missing rest.
  testdump::X11Fields f{.pixmap_height = 32768, .bytes_per_line = 131076, .visual_class = 0};
  return x11File(f, "", 0, 16);
}

// One file of the text report. The name is also the file's name in the scratch folder, so two
// cases must not share one.
struct InfoCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string text;  // after "FILE: "
};

// Every field a user needs to tell how the pixels are stored and coloured,
// the data size the file has, and what a decode would choose or refuse (a
// header that cannot be shown is still reported: exit 0).
TEST(ToolInfo, ReportsTheHeaderOfEachFile) {
  const InfoCase cases[] = {
      {"true.xwd", trueColourFile(),
       "XWD 7, 2 x 1, depth 24, 32 bits per pixel, 8 bytes of data\n"
       "  ZPixmap, byte order LSBFirst, bitmap unit 32, bit order LSBFirst, pad 32, 8 bytes per "
       "line, xoffset 0\n"
       "  TrueColor, masks red 0xff0000, green 0xff00, blue 0xff, 0 colormap entries "
       "(colormap_entries 256, bits_per_rgb 8)\n"
       "  window name \"say \\\"hi\\\"\\\\\\x1b[2J\", 300 x 200 at -5, 40, border 1\n"},
      {"planes.xwd", planesFile(),
       "XWD 7, 40 x 2, depth 3, 1 bit per pixel, 48 bytes of data\n"
       "  XYPixmap, byte order MSBFirst, bitmap unit 32, bit order MSBFirst, pad 32, 8 bytes per "
       "line, xoffset 0\n"
       "  StaticGray, 2 colormap entries (colormap_entries 8, bits_per_rgb 8)\n"
       "  window name \"planes\", 4 x 2 at 0, 0, border 0\n"},
      {"old.xwd", version6File(),
       "XWD 6, 33 x 2, depth 1, 1 bit per pixel, 16 bytes of data\n"
       "  ZFormat, display type 1, 1 plane, 2 colormap entries\n"
       "  window name \"\", 33 x 2 at 10, -2, border 2\n"},
      {"odd.xwd", contradictoryFile(),
       "XWD 7, 4 x 2, depth 12, 12 bits per pixel, 12 bytes of data\n"
       "  ZPixmap, byte order MSBFirst, bitmap unit 8, bit order MSBFirst, pad 8, 6 bytes per "
       "line, xoffset 0\n"
       "  StaticGray, 0 colormap entries (colormap_entries 0, bits_per_rgb 8)\n"
       "  window name \"\", 4 x 2 at 0, 0, border 0\n"
       "  cannot show its pixels: bits_per_pixel 12 is not a size X stores ZPixmap pixels in "
       "(1, 4, 8, 16, 24 or 32)\n"},
      {"nomasks.xwd", noMasksFile(),
       "XWD 7, 4 x 2, depth 16, 16 bits per pixel, 16 bytes of data\n"
       "  ZPixmap, byte order MSBFirst, bitmap unit 8, bit order MSBFirst, pad 8, 8 bytes per "
       "line, xoffset 0\n"
       "  DirectColor, masks red 0x0, green 0x0, blue 0x0, 0 colormap entries "
       "(colormap_entries 0, bits_per_rgb 8)\n"
       "  window name \"\", 4 x 2 at 0, 0, border 0\n"
       "  note: no channel masks: red, green and blue taken from the top of each pixel down\n"},
      {"huge.xwd", hugeDataFile(),
       "XWD 7, 4 x 32768, depth 8, 8 bits per pixel, 4295098368 bytes of data\n"
       "  ZPixmap, byte order MSBFirst, bitmap unit 8, bit order MSBFirst, pad 8, 131076 bytes "
       "per line, xoffset 0\n"
       "  StaticGray, 0 colormap entries (colormap_entries 0, bits_per_rgb 8)\n"
       "  window name \"\", 4 x 2 at 0, 0, border 0\n"
       // What convert would refuse, info says.
       "  cannot show its pixels: too short to hold its image: its header and colormap take 101 "
       "bytes and its image data 4295098368, the file has 117\n"},
  };
  tooltest::ScratchDir dir;
  std::vector<std::string> args{"info"};
  std::string want;
  for (const InfoCase& c : cases) {
    tooltest::writeFile(dir.path(c.name), c.bytes);
    args.push_back(dir.path(c.name));
    want += dir.path(c.name) + ": " + c.text;
  }
  const auto run = tooltest::runTool(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, want);
  EXPECT_EQ(run.err, "");
}

TEST(ToolInfo, JsonHoldsReportsAndFailures) {
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("true.xwd"), trueColourFile());
  tooltest::writeFile(dir.path("old.xwd"), version6File());
  tooltest::writeFile(dir.path("odd.xwd"), contradictoryFile());
  const std::string text = "plainly not an image file\n";
  tooltest::writeFile(dir.path("t.txt"), std::vector<uint8_t>(text.begin(), text.end()));
  const auto run = tooltest::runTool({"info", "--json", dir.path("true.xwd"), dir.path("old.xwd"),
                                      dir.path("odd.xwd"), dir.path("t.txt")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "[\n{\"file\":\"" + dir.path("true.xwd") +
                "\",\"format\":\"XWD version 7 (133)\",\"formatCode\":133,\"width\":2,"
                "\"height\":1,\"layout\":\"ZPixmap\",\"depth\":24,\"bitsPerPixel\":32,"
                "\"byteOrder\":\"LSBFirst\",\"bitmapUnit\":32,\"bitmapBitOrder\":\"LSBFirst\","
                "\"bitmapPad\":32,\"bytesPerLine\":8,\"visualClass\":\"TrueColor\","
                "\"redMask\":16711680,\"greenMask\":65280,\"blueMask\":255,\"bitsPerRgb\":8,"
                "\"colormapEntries\":256,\"xoffset\":0,\"ncolors\":0,"
                "\"windowName\":\"say \\\"hi\\\"\\\\\\u001b[2J\",\"windowX\":-5,"
                "\"windowY\":40,\"windowWidth\":300,\"windowHeight\":200,"
                "\"windowBorderWidth\":1,\"dataSize\":8,"
                "\"compression\":\"None\",\"notes\":[],\"problem\":null},\n"
                "{\"file\":\"" +
                dir.path("old.xwd") +
                "\",\"format\":\"XWD version 6 (132)\",\"formatCode\":132,\"width\":33,"
                "\"height\":2,\"layout\":\"ZFormat\",\"depth\":1,\"bitsPerPixel\":1,"
                "\"displayType\":1,\"planes\":1,\"ncolors\":2,\"windowName\":\"\","
                "\"windowX\":10,\"windowY\":-2,\"windowWidth\":33,\"windowHeight\":2,"
                "\"windowBorderWidth\":2,\"dataSize\":16,\"compression\":\"None\",\"notes\":[],"
                "\"problem\":null},\n"
                "{\"file\":\"" +
                dir.path("odd.xwd") +
                "\",\"format\":\"XWD version 7 (133)\",\"formatCode\":133,\"width\":4,"
                "\"height\":2,\"layout\":\"ZPixmap\",\"depth\":12,\"bitsPerPixel\":12,"
                "\"byteOrder\":\"MSBFirst\",\"bitmapUnit\":8,\"bitmapBitOrder\":\"MSBFirst\","
                "\"bitmapPad\":8,\"bytesPerLine\":6,\"visualClass\":\"StaticGray\","
                "\"redMask\":0,\"greenMask\":0,\"blueMask\":0,\"bitsPerRgb\":8,"
                "\"colormapEntries\":0,\"xoffset\":0,\"ncolors\":0,\"windowName\":\"\","
                "\"windowX\":0,\"windowY\":0,\"windowWidth\":4,\"windowHeight\":2,"
                "\"windowBorderWidth\":0,\"dataSize\":12,"
                "\"compression\":\"None\",\"notes\":[],"
                "\"problem\":\"bits_per_pixel 12 is not a size X stores ZPixmap pixels in "
                "(1, 4, 8, 16, 24 or 32)\"},\n"
                "{\"file\":\"" +
                dir.path("t.txt") +
                "\",\"status\":-102,\"error\":\"not an image (-102)\",\"reason\":\"not an XWD "
                "file: the header is neither version 7 nor version 6\"}\n]\n");
}

// Values X has no name for keep their numbers; notes are a list.
TEST(ToolInfo, JsonNamesUnknownValuesAndListsNotes) {
  testdump::X11Fields f;  // PseudoColor without colormap
  f.byte_order = 7;       // neither order
  tooltest::ScratchDir dir;
  // Two rows of 4 bytes at 8 bits a pixel: the 8 bytes of data fit the header, which leaves the
  // byte order and the absent colormap as the oddities.
  tooltest::writeFile(dir.path("a.xwd"), x11File(f, "", 0, 8));
  const auto run = tooltest::runTool({"info", "--json", dir.path("a.xwd")});
  // A header with a problem is still a report, so the exit code is 0 with --json as well.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"byteOrder\":\"unknown (7)\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"notes\":[\"a colour visual without colormap: pixel values shown as "
                         "grey levels\"]"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"problem\":\"byte_order 7 is neither LSBFirst (0) nor MSBFirst (1)\""),
            std::string::npos)
      << run.out;
}

// PseudoColor 4 x 2 at 8 bits with three entries, one with flags of its own;
// its pixels use all three.
std::vector<uint8_t> threeColourFile() {
  testdump::X11Fields f;
  f.ncolors = 3;
  f.colormap_entries = 256;
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  testdump::append(bytes, testdump::x11ColorBig(0, 0xFFFF, 0, 0));
  testdump::append(bytes, testdump::x11ColorBig(1, 0, 0xFFFF, 0, 3));
  testdump::append(bytes, testdump::x11ColorBig(2, 0x1234, 0x5678, 0x9ABC, 0x0C));
  testdump::append(bytes, {0, 1, 2, 1, 0, 0, 2, 2});
  return bytes;
}

// The colormap's entries and the colours the pixels decode to, only when
// asked, in text and JSON; a file whose pixels cannot be shown is not counted.
TEST(ToolInfo, ListsTheColormapAndCountsColoursWhenAsked) {
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("three.xwd"), threeColourFile());
  tooltest::writeFile(dir.path("black.xwd"), trueColourFile());
  tooltest::writeFile(dir.path("odd.xwd"), contradictoryFile());
  const std::string three = dir.path("three.xwd"), black = dir.path("black.xwd"),
                    odd = dir.path("odd.xwd");
  auto run = tooltest::runTool({"info", "--colormap", "--colours", three, black, odd});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string summary =
      three + ": XWD 7, 4 x 2, depth 8, 8 bits per pixel, 8 bytes of data, 3 colours\n";
  const std::string entries =
      "  colormap 0: pixel 0, red 65535, green 0, blue 0, flags DoRed|DoGreen|DoBlue\n"
      "  colormap 1: pixel 1, red 0, green 65535, blue 0, flags DoRed|DoGreen\n"
      "  colormap 2: pixel 2, red 4660, green 22136, blue 39612, flags DoBlue|0x8\n";
  EXPECT_EQ(run.out.rfind(summary, 0), 0u) << run.out;
  EXPECT_NE(run.out.find("border 0\n" + entries + black + ": "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(black + ": XWD 7, 2 x 1, depth 24, 32 bits per pixel, 8 bytes of data, "
                                 "1 colour\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(odd + ": XWD 7, 4 x 2, depth 12, 12 bits per pixel, 12 bytes of data\n"),
            std::string::npos)
      << run.out;

  run = tooltest::runTool({"info", three});
  EXPECT_EQ(run.out.find("colormap 0"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("colours"), std::string::npos) << run.out;

  run = tooltest::runTool({"info", "--json", "--colormap", "--colours", three, odd});
  EXPECT_NE(run.out.find("\"colormap\":[{\"index\":0,\"pixel\":0,\"red\":65535,\"green\":0,"
                         "\"blue\":0,\"flags\":7},{\"index\":1,\"pixel\":1,\"red\":0,"
                         "\"green\":65535,\"blue\":0,\"flags\":3},{\"index\":2,\"pixel\":2,"
                         "\"red\":4660,\"green\":22136,\"blue\":39612,\"flags\":12}],"
                         "\"colours\":3,"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"colormap\":[],\"dataSize\":12"), std::string::npos) << run.out;
  run = tooltest::runTool({"info", "--json", three});
  EXPECT_EQ(run.out.find("\"colormap\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\"colours\""), std::string::npos) << run.out;
}

// One way for a file to fail. When exists is false nothing is written and bytes is ignored; status
// is the text that must end the error line.
struct FailureCase {
  const char* name;
  bool exists;
  std::vector<uint8_t> bytes;
  const char* status;
};

class ToolInfoFailure : public testing::TestWithParam<FailureCase> {};

// Each failing file gets one line naming it and the status by name and
// number; the good file beside it is still reported, and the exit code is 1.
TEST_P(ToolInfoFailure, NamesTheFileAndTheStatus) {
  const FailureCase& c = GetParam();
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("good.xwd"), version7File());
  if (c.exists)
    tooltest::writeFile(dir.path("bad"), c.bytes);
  const auto run = tooltest::runTool({"info", dir.path("bad"), dir.path("good.xwd")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find(dir.path("good.xwd") + ": XWD 7,"), std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.rfind("xwdtool: " + dir.path("bad") + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(std::string(": ") + c.status + "\n"), std::string::npos) << run.err;
}

// Keeps the first length bytes. A length beyond the size would add zeros instead, so it must be
// smaller than the file to cut anything.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolInfoFailure,
    testing::Values(FailureCase{"not XWD",
                                true,
                                {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'},
                                "not an image (-102)"},
                    FailureCase{"a PNG",
                                true,
                                {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
                                "not an image (-102)"},
                    FailureCase{"header cut short", true, cut(version7File(), 60),
                                "read failed (-7)"},
                    FailureCase{"empty", true, {}, "read failed (-7)"},
                    FailureCase{"missing", false, {}, "cannot open: No such file or directory"}),
    testsupport::CaseName());

// The loader's own words, and how to name another module.
TEST(ToolInfo, NamesAModuleItCannotLoad) {
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("a.xwd"), version7File());
  // The first module exists but is an XWD file, the second does not exist, so the loader fails in
  // two different ways. Each loaderSays must be the end of a line of the message.
  const struct {
    std::string module;
    std::string loaderSays;
  } cases[] = {{dir.path("a.xwd"), dir.path("a.xwd") + ": invalid ELF header"},  // not a library
               {dir.path("gone.so"), "No such file or directory"}};
  for (const auto& c : cases) {
    // The options are filled by position, the environment being the third member, so a change in
    // the order of RunOptions' members breaks this call.
    const auto run =
        tooltest::runTool({"info", dir.path("a.xwd")}, {"", 0, {{"XWDTOOL_MODULE", c.module}}});
    // Code 2 sets this apart from code 1, which stands for files that failed: without the module
    // no file can be looked at, although a.xwd is a good one.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("xwdtool: cannot load the filter module " + c.module + ": ", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find(c.loaderSays + "\n"), std::string::npos) << run.err;
    // The leading newline requires the advice to be on a line of its own, after the loader's
    // message.
    EXPECT_NE(run.err.find("\nxwdtool: set XWDTOOL_MODULE to the path of libxwdfilter.so"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// A missing file list, an unknown option and an unknown command. The file x is never created; if
// the option were let through, a missing input would give 1 and not 2.
TEST(ToolInfo, UsageErrorsExitWithTwo) {
  EXPECT_EQ(tooltest::runTool({"info"}).exitCode, 2);
  EXPECT_EQ(tooltest::runTool({"info", "--bogus", "x"}).exitCode, 2);
  EXPECT_EQ(tooltest::runTool({"frobnicate"}).exitCode, 2);
}

// Widths and heights are the header's unsigned fields: 2^31 and more are
// shown as the numbers they are, in text and in JSON, never as negative.
TEST(ToolInfo, ShowsWidthsAndHeightsOf2To31AndMoreUnsigned) {
  tooltest::ScratchDir dir;
  const struct {
    uint32_t width, height;
  } cases[] = {{0xFAFFFFFFu, 3213}, {3213, 0x80000000u}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    testdump::X11Fields f;
    f.pixmap_width = c.width;
    f.pixmap_height = c.height;
    std::vector<uint8_t> bytes = testdump::x11Header(f);
    bytes.resize(bytes.size() + 64, 0);
    tooltest::writeFile(dir.path("wide.xwd"), bytes);
    const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
    auto run = tooltest::runTool({"info", dir.path("wide.xwd")});
    EXPECT_NE(run.out.find(dir.path("wide.xwd") + ": XWD 7, " + size + ", "), std::string::npos)
        << run.out << run.err;
    run = tooltest::runTool({"info", "--json", dir.path("wide.xwd")});
    EXPECT_NE(run.out.find("\"width\":" + std::to_string(c.width) +
                           ",\"height\":" + std::to_string(c.height) + ","),
              std::string::npos)
        << run.out << run.err;
  }
}

}  // namespace

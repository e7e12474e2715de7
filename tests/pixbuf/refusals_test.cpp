// Which files the loader takes and which it refuses: XWD files of both
// versions known by their header whatever their name, bad files refused with
// a GError naming the reason, and on every seed of the fuzz corpus cut at
// many lengths the same answer and the same pixels as the tool.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "case_names.h"
#include "dump_bytes.h"
#include "pixbuf_setup.h"
#include "xwdfilter/status.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdpicture/pixel_description.h"

namespace pixbuftest {

namespace {

using testsupport::PrintTo;

using testdump::X10Fields;
using testdump::X11Fields;

RgbImage picture(uint32_t width, uint32_t height, std::vector<uint8_t> rgb) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb = std::move(rgb);
  return image;
}

// 4 x 2 PseudoColor, four colormap entries, the pixels 0 1 2 3 / 3 2 1 0.
std::vector<uint8_t> version7File() {
  X11Fields fields{.colormap_entries = 4, .ncolors = 4};
  std::vector<uint8_t> bytes = testdump::x11Header(fields);
  testdump::append(bytes, testdump::x11ColorBig(0, 0xFF00, 0x0000, 0x0000));
  testdump::append(bytes, testdump::x11ColorBig(1, 0x0000, 0xFF00, 0x0000));
  testdump::append(bytes, testdump::x11ColorBig(2, 0x0000, 0x0000, 0xFF00));
  testdump::append(bytes, testdump::x11ColorBig(3, 0x8000, 0x4000, 0x2000));
  testdump::append(bytes, {0, 1, 2, 3, 3, 2, 1, 0});
  return bytes;
}

// The same picture as a version 6 ZFormat file of 8 planes.
std::vector<uint8_t> version6File() {
  X10Fields fields{.window_ncolors = 4};
  std::vector<uint8_t> bytes = testdump::x10Header(fields);
  testdump::append(bytes, testdump::x10ColorBig(0, 0xFF00, 0x0000, 0x0000));
  testdump::append(bytes, testdump::x10ColorBig(1, 0x0000, 0xFF00, 0x0000));
  testdump::append(bytes, testdump::x10ColorBig(2, 0x0000, 0x0000, 0xFF00));
  testdump::append(bytes, testdump::x10ColorBig(3, 0x8000, 0x4000, 0x2000));
  testdump::append(bytes, {0, 1, 2, 3, 3, 2, 1, 0});
  return bytes;
}

const RgbImage fourColours = picture(4, 2, {255, 0,  0,  0, 255, 0,   0, 0,   255, 128, 64, 32,
                                            128, 64, 32, 0, 0,   255, 0, 255, 0,   255, 0,  0});

using FileRecognition = PixbufTest;

TEST_F(FileRecognition, KnowsBothVersionsByTheirHeaderWhateverTheirName) {
  const std::pair<const char*, std::vector<uint8_t>> files[] = {{"version 7", version7File()},
                                                                {"version 6", version6File()}};
  for (const auto& [label, bytes] : files) {
    for (const char* name : {"screen.xwd", "screen.dump", "screen"}) {
      const std::string path = scratch_.file(name);
      testsupport::writeFile(path, bytes);
      const PixbufRead read = readWithPixbuf(path);
      ASSERT_EQ(read.error, "") << label << " named " << name;
      EXPECT_EQ(firstDifference(read.image, fourColours), "") << label << " named " << name;
      gint width = 0, height = 0;
      GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
      ASSERT_NE(format, nullptr) << label << " named " << name;
      gchar* formatName = gdk_pixbuf_format_get_name(format);
      EXPECT_STREQ(formatName, "xwd");
      g_free(formatName);
      EXPECT_EQ(width, 4);
      EXPECT_EQ(height, 2);
    }
  }
}

TEST_F(FileRecognition, RegistersTheMimeTypeAndExtensionAsWritable) {
  GSList* formats = gdk_pixbuf_get_formats();
  GdkPixbufFormat* xwd = nullptr;
  for (GSList* at = formats; at != nullptr; at = at->next) {
    gchar* name = gdk_pixbuf_format_get_name(static_cast<GdkPixbufFormat*>(at->data));
    if (std::string(name) == "xwd")
      xwd = static_cast<GdkPixbufFormat*>(at->data);
    g_free(name);
  }
  ASSERT_NE(xwd, nullptr);
  gchar** mimeTypes = gdk_pixbuf_format_get_mime_types(xwd);
  gchar** extensions = gdk_pixbuf_format_get_extensions(xwd);
  ASSERT_NE(mimeTypes[0], nullptr);
  EXPECT_STREQ(mimeTypes[0], "image/x-xwindowdump");
  ASSERT_NE(extensions[0], nullptr);
  EXPECT_STREQ(extensions[0], "xwd");
  EXPECT_TRUE(gdk_pixbuf_format_is_writable(xwd));
  g_strfreev(mimeTypes);
  g_strfreev(extensions);
  g_slist_free(formats);
}

struct RefusalCase {
  const char* name;
  std::vector<uint8_t> (*bytes)();
  int errorCode;      // GdkPixbufError
  const char* words;  // in the message; null: the header's own problem text
};

std::vector<uint8_t> withFields(X11Fields fields, size_t dataBytes) {
  std::vector<uint8_t> bytes = testdump::x11Header(fields);
  bytes.resize(bytes.size() + dataBytes, 0x5A);
  return bytes;
}

const RefusalCase refusalCases[] = {
    {"NotXwd",
     [] {
       std::vector<uint8_t> bytes = version7File();
       testdump::editX11Header(bytes, [](X11Fields& f) { f.file_version = 8; });
       return bytes;
     },
     GDK_PIXBUF_ERROR_UNKNOWN_TYPE, "not an XWD file"},
    {"HeaderContradictsItself",
     [] {
       X11Fields fields{.bits_per_pixel = 12};
       return withFields(fields, 8);
     },
     GDK_PIXBUF_ERROR_CORRUPT_IMAGE, nullptr},
    {"NoPixels",
     [] {
       X11Fields fields{.pixmap_width = 0};
       return withFields(fields, 8);
     },
     GDK_PIXBUF_ERROR_CORRUPT_IMAGE, nullptr},
    {"CutInsideItsHeader",
     [] {
       std::vector<uint8_t> bytes = version7File();
       bytes.resize(60);
       return bytes;
     },
     GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "the file ends inside its header"},
    {"CutInsideItsLastRow",
     [] {
       std::vector<uint8_t> bytes = version7File();
       bytes.pop_back();
       return bytes;
     },
     GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
     "too short to hold its image: its header and colormap take 148 bytes and its image data "
     "8, the file has 155"},
    // 64 MiB of pixels promised by a file of 100 bytes: refused before any
    // pixel memory is taken.
    {"PromisesMoreThanItHolds",
     [] {
       X11Fields fields{.pixmap_depth = 24,
                        .pixmap_width = 4096,
                        .pixmap_height = 4096,
                        .bitmap_unit = 32,
                        .bitmap_pad = 32,
                        .bits_per_pixel = 32,
                        .bytes_per_line = 4096 * 4,
                        .visual_class = 4,
                        .red_mask = 0xFF0000,
                        .green_mask = 0xFF00,
                        .blue_mask = 0xFF};
       return withFields(fields, 0);
     },
     GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "too short to hold its image"},
    {"LargerThanAnyScreen",
     [] {
       X11Fields fields{.pixmap_width = 65535, .pixmap_height = 65535, .bytes_per_line = 65535};
       return withFields(fields, 0);
     },
     GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
     "an image of 65535 x 65535 pixels is beyond the limits of 65535 x 65535 and 134217728 "
     "pixels"},
};

class Refusal : public PixbufTest, public testing::WithParamInterface<RefusalCase> {};

// Why the host library says the file's pixels cannot be shown.
std::string problemOf(const std::string& path) {
  XwdPictureDescription description;
  const FileHandle file = hkOpen(path.c_str(), hkOpenRead, hkPermissionRead);
  const Status status = xwdPictureDescribe(file, &description);
  hkClose(file);
  const std::string problem = status == statusOk ? description.problem : "";
  xwdPictureDescriptionRelease(&description);
  return problem;
}

TEST_P(Refusal, GivesNoPixbufAndSaysWhy) {
  const RefusalCase& c = GetParam();
  const std::string path = scratch_.file("bad.xwd");
  testsupport::writeFile(path, c.bytes());
  const std::string words = c.words ? c.words : problemOf(path);
  ASSERT_NE(words, "") << "the header names no problem";
  const PixbufRead whole = readWithPixbuf(path);
  EXPECT_TRUE(whole.image.rgb.empty());
  EXPECT_EQ(whole.errorCode, c.errorCode) << whole.error;
  EXPECT_NE(whole.error.find(words), std::string::npos) << whole.error;
  // Told the type, as a program that trusts the file's name is.
  const PixbufRead pieces = readWithPixbufLoader(path, 7, "xwd");
  EXPECT_TRUE(pieces.image.rgb.empty());
  EXPECT_EQ(pieces.errorCode, c.errorCode) << pieces.error;
  EXPECT_NE(pieces.error.find(words), std::string::npos) << pieces.error;
}

INSTANTIATE_TEST_SUITE_P(BadFiles, Refusal, testing::ValuesIn(refusalCases),
                         testsupport::CaseName());

// The module is found per request, so a wrong XWD_PIXBUF_MODULE shows at once.
TEST_F(FileRecognition, SaysSoWhenTheModuleCannotBeLoaded) {
  const std::string path = scratch_.file("fine.xwd");
  testsupport::writeFile(path, version7File());
  const std::string missing = scratch_.file("missing.so");
  setenv("XWD_PIXBUF_MODULE", missing.c_str(), 1);
  const PixbufRead read = readWithPixbuf(path);
  unsetenv("XWD_PIXBUF_MODULE");
  EXPECT_TRUE(read.image.rgb.empty());
  EXPECT_EQ(read.errorCode, GDK_PIXBUF_ERROR_FAILED);
  EXPECT_NE(read.error.find("the XWD filter module cannot be loaded: " + missing),
            std::string::npos)
      << read.error;
  EXPECT_EQ(readWithPixbuf(path).error, "") << "once the variable is gone";
}

using ToolAgreement = PixbufTest;

// Every seed cut at the lengths where a reader's path changes: inside the
// header and colormap, and in the last rows.
TEST_F(ToolAgreement, TakesAndRefusesWhatTheToolDoesWithItsPixels) {
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(XWD_PIXBUF_LOAD_CORPUS))
    seeds.push_back(entry.path());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_FALSE(seeds.empty());
  size_t taken = 0, refused = 0;
  for (const auto& seed : seeds) {
    const std::vector<uint8_t> whole = testsupport::readFile(seed.string());
    std::vector<size_t> lengths;
    for (size_t n = 0; n < whole.size() && n < 160; n += 9)
      lengths.push_back(n);
    for (size_t back = 24; back > 0; --back)
      if (whole.size() >= back)
        lengths.push_back(whole.size() - back);
    lengths.push_back(whole.size());
    for (size_t length : lengths) {
      const std::string path = scratch_.file("cut.xwd");
      testsupport::writeFile(path,
                             std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
      const ToolRead tool = readWithTool(path);
      const PixbufRead read = readWithPixbuf(path);
      const std::string where = seed.filename().string() + " cut at " + std::to_string(length);
      if (tool.status != statusOk) {
        EXPECT_NE(read.error, "") << where << ": the tool refuses it";
        ++refused;
        continue;
      }
      ASSERT_EQ(read.error, "") << where << ": the tool reads it";
      EXPECT_EQ(firstDifference(read.image, tool.image), "") << where;
      ++taken;
    }
  }
  // Both answers were seen, or the comparison proved nothing.
  EXPECT_GT(taken, seeds.size() / 2);
  EXPECT_GT(refused, seeds.size());
}

}  // namespace

}  // namespace pixbuftest

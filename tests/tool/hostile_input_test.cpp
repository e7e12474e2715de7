// The hosts facing hostile files and a hostile system: broken PNG and PNM
// inputs, paths that are missing, dangling or not files at all, and a disk
// that is full. The tool answers each with one clear line naming the path, a
// non-zero exit and no output, partial or whole; the reference host kernel
// gives the module's failure status and the module leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "module_under_test.h"
#include "png_io.h"
#include "pnm_io.h"
#include "tool_fixtures.h"
#include "tool_runner.h"
#include "xwdhost/host_kernel_reference.h"

namespace {

using testsupport::PrintTo;

using tooltest::runTool;
using tooltest::ScratchDir;

std::vector<uint8_t> text(const std::string& s) {
  return {s.begin(), s.end()};
}

void putBig32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(uint8_t(value >> shift));
}

void chunk(std::vector<uint8_t>& png, const char* kind, const std::vector<uint8_t>& body,
           bool goodCrc = true) {
  putBig32(png, uint32_t(body.size()));
  std::vector<uint8_t> typed(kind, kind + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  uint32_t crc = uint32_t(crc32(0, typed.data(), uInt(typed.size())));
  putBig32(png, goodCrc ? crc : ~crc);
}

std::vector<uint8_t> ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType) {
  std::vector<uint8_t> body;
  putBig32(body, width);
  putBig32(body, height);
  body.insert(body.end(), {depth, colorType, 0, 0, 0});
  return body;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(size);
  compress(out.data(), &size, raw.data(), uLong(raw.size()));
  out.resize(size);
  return out;
}

struct PngParts {
  uint32_t width = 2, height = 2;
  uint8_t depth = 8, colorType = 2;
  bool ihdrCrcGood = true;
  std::vector<uint8_t> palette;  // PLTE body; none when empty
  std::vector<uint8_t> idat;     // empty: rows of zeros, filter 0, deflated
  bool withEnd = true;
};

std::vector<uint8_t> png(const PngParts& p) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  chunk(out, "IHDR", ihdr(p.width, p.height, p.depth, p.colorType), p.ihdrCrcGood);
  if (!p.palette.empty())
    chunk(out, "PLTE", p.palette);
  std::vector<uint8_t> idat = p.idat;
  if (idat.empty())
    idat = deflated(std::vector<uint8_t>(size_t(p.height) * (1 + p.width * 3), 0));
  chunk(out, "IDAT", idat);
  if (p.withEnd)
    chunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

struct HostileImage {
  const char* name;
  std::vector<uint8_t> bytes;
};
std::vector<HostileImage> hostileImages() {
  PngParts zeroWidth, hugeWidth, hugeBoth, badCrc, badDepth, badColorType, noPalette, garbage;
  zeroWidth.width = 0;
  hugeWidth.width = 0x7FFFFFFF;
  hugeWidth.height = 1;
  hugeBoth.width = hugeBoth.height = 60000;  // within each side, far too many pixels
  // Rows that claim gigabytes come with a few bytes of data.
  hugeWidth.idat = hugeBoth.idat = deflated(std::vector<uint8_t>(64, 0));
  badCrc.ihdrCrcGood = false;
  badDepth.depth = 3;
  badColorType.colorType = 5;
  noPalette.colorType = 3;
  garbage.idat = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x12};
  std::vector<uint8_t> whole = png(PngParts{});
  return {
      {"PnmNegativeWidth", text("P6\n-1 1\n255\n\x01\x02\x03")},
      {"PnmZeroSize", text("P6 0 0 255\n")},
      {"PnmWidthPast32Bits", text("P6 4294967296 1 255\nabc")},
      {"PnmSidePastTheLimit", text("P6 65536 1 255\n")},
      {"PnmEndlessNumber", text("P5 " + std::string(5000, '9') + " 1 255\n")},
      {"PnmMaxvalPast16Bits", text("P5 1 1 65536\n\x01\x02")},
      {"PnmNoRasterAtAll", text("P5 3 3 255\n")},
      {"PnmAsciiCutShort", text("P2 2 2 255\n1 2 3\n")},
      {"PnmAsciiNotANumber", text("P1 2 1\n1 x\n")},
      {"PnmBitmapCutShort", text("P4 8 2\n\xFF")},
      {"PnmCommentToTheEnd", text("P6\n# a comment that never ends")},
      {"PnmEndsInTheHeader", text("P6 1 1 255")},
      {"PamDepth0", text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 0\nMAXVAL 255\nENDHDR\n")},
      {"PamWithoutEndHeader", text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n\x01\x02\x03")},
      {"PamHugeSize", text("P7\nWIDTH 99999\nHEIGHT 99999\nDEPTH 3\nMAXVAL 255\nENDHDR\n")},
      {"PngSignatureOnly", cut(whole, 8)},
      {"PngCutInIhdr", cut(whole, 20)},
      {"PngCutInIdat", cut(whole, whole.size() - 16)},
      {"PngZeroWidth", png(zeroWidth)},
      {"PngHugeWidth", png(hugeWidth)},
      {"PngTooManyPixels", png(hugeBoth)},
      {"PngBadHeaderCrc", png(badCrc)},
      {"PngBitDepth3", png(badDepth)},
      {"PngColorType5", png(badColorType)},
      {"PngPaletteImageWithoutPalette", png(noPalette)},
      {"PngGarbageCompressedData", png(garbage)},
  };
}

class HostileImageInput : public testing::TestWithParam<HostileImage> {};

// In the process, under the sanitizers: the readers refuse the file.
TEST_P(HostileImageInput, TheReaderRefusesIt) {
  ScratchDir dir;
  const std::string in = dir.path("in");
  tooltest::writeFile(in, GetParam().bytes);
  xwdpicture::RgbImage image;
  std::string detail;
  const std::vector<uint8_t>& b = GetParam().bytes;
  Status status = xwdtool::looksLikePng(b.data(), b.size())
                      ? xwdtool::readPng(in.c_str(), &image, &detail)
                      : xwdtool::readPnm(in.c_str(), &image, &detail);
  EXPECT_STATUS_NE(status, statusOk);
}

// Through the tool: one line naming the file, exit 1, and no file written.
TEST_P(HostileImageInput, TheToolFailsWithoutOutput) {
  ScratchDir dir;
  const std::string in = dir.path("in");
  tooltest::writeFile(in, GetParam().bytes);
  const auto run = runTool({"convert", in, dir.path("out.xwd")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind("xwdtool: " + in + ": ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in"});
}

INSTANTIATE_TEST_SUITE_P(Table, HostileImageInput, testing::ValuesIn(hostileImages()),
                         testsupport::CaseName());

// Paths that are not what they seem: each input fails with a line naming it,
// each output cannot be created, and nothing is left behind.
TEST(HostilePaths, MissingDanglingAndNonFilePathsAreRefused) {
  ScratchDir dir;
  tooltest::writeFile(dir.path("in.xwd"), tooltest::smallXwd());
  std::filesystem::create_directory(dir.path("folder"));
  std::filesystem::create_directory(dir.path("folder.png"));
  std::filesystem::create_symlink(dir.path("gone"), dir.path("dangling"));
  std::filesystem::create_directory_symlink(dir.path("gone-folder"), dir.path("dangling-folder"));
  const std::vector<std::string> before = dir.names();

  for (const std::string& in :
       {dir.path("missing.xwd"), dir.path("dangling"), dir.path("folder")}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", in, dir.path("out.png")},
          std::vector<std::string>{"info", in}}) {
      const auto run = runTool(args);
      EXPECT_EQ(run.exitCode, 1) << args[0] << " " << in;
      EXPECT_EQ(run.err.rfind("xwdtool: " + in + ": ", 0), 0u) << run.err;
    }
  }
  for (const std::string& out : {dir.path("dangling-folder/out.png"), dir.path("folder.png")}) {
    const auto run = runTool({"convert", dir.path("in.xwd"), out});
    EXPECT_EQ(run.exitCode, 1) << out;
    EXPECT_EQ(run.err.rfind("xwdtool: " + out + ": cannot create: ", 0), 0u) << run.err;
  }
  EXPECT_EQ(dir.names(), before);
}

// Standard output on a full device: the copy fails, the tool says so.
TEST(HostileDisk, AFullStandardOutputIsReported) {
  ScratchDir dir;
  tooltest::writeFile(dir.path("in.xwd"), tooltest::smallXwd());
  const std::string command = std::string(XWDTOOL_PATH) + " convert " + dir.path("in.xwd") +
                              " - >/dev/full 2>" + dir.path("err");
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::vector<uint8_t> err = tooltest::readFile(dir.path("err"));
  std::string message(err.begin(), err.end());
  EXPECT_EQ(message.rfind("xwdtool: standard output: cannot write: ", 0), 0u) << message;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"err", "in.xwd"}));
}

// A real filesystem that fills up: a 64 KiB tmpfs, where mounting is allowed.
// The write fails part way; the existing target keeps its bytes and no
// temporary file is left beside it.
TEST(HostileDisk, AFilesystemThatFillsUpLeavesNoPartialFile) {
  ScratchDir dir;
  const std::string small = dir.path("small");
  std::filesystem::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{small};

  // 24-bit pixels of many colours: about 120 KiB of XWD.
  xwdpicture::RgbImage image;
  image.width = image.height = 200;
  image.rgb.resize(200 * 200 * 3);
  uint32_t noise = 12345;
  for (uint8_t& byte : image.rgb) {
    noise = noise * 1103515245u + 12345u;
    byte = uint8_t(noise >> 16);
  }
  std::FILE* file = std::fopen(dir.path("in.ppm").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_STATUS(xwdtool::writePnm(file, image, xwdtool::PnmKind::ppm), statusOk);
  std::fclose(file);

  const std::string target = small + "/out.xwd";
  tooltest::writeFile(target, text("precious"));
  const auto run = runTool({"convert", dir.path("in.ppm"), target});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind("xwdtool: " + target + ": cannot ", 0), 0u) << run.err;
  EXPECT_BYTES(tooltest::readFile(target), text("precious"));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(small))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"out.xwd"});
}

// The reference host kernel under the module: saves that cannot be created
// or written, and loads of paths that are gone or are not files.
TEST(HostileHostKernel, SavesAndLoadsReportTheSystemsRefusal) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path("folder"));
  const XwdModule& module = testmodule::module();
  HostBitmap* source = nullptr;
  ASSERT_STATUS(xwdHostBitmapCreate(4, 2, 8, 4, &source), statusOk);
  struct Target {
    std::string path;
    Status status;
  } targets[] = {
      {"/dev/full", statusWriteFailed},
      {dir.path("missing/out.xwd"), statusCreateFailed},
      {dir.path("folder"), statusCreateFailed},
  };
  for (const Target& t : targets) {
    SaveRequest save;
    xwdHostSaveRequestInit(&save, t.path.c_str(), source, 8, formatX11Dump, &xwdHostPrepareSaveAsIs,
                           &xwdHostFetchRowAsIs, &xwdHostFinishSaveAsIs);
    EXPECT_STATUS(module.save(&save), t.status) << t.path;
  }
  xwdHostBitmapDestroy(source);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"folder"});

  // A file removed between the host's info request and its load.
  tooltest::writeFile(dir.path("vanishing.xwd"), tooltest::smallXwd());
  FileHandle file = hkOpen(dir.path("vanishing.xwd").c_str(), hkOpenRead, hkPermissionRead);
  ASSERT_NE(file, XWD_NO_FILE);
  ImageFileInfo info;
  InfoRequest request;
  ImageFileInfo* infoPointer = &info;
  XWD_SET_FIELD(&request, InfoRequest, file, &file);
  XWD_SET_FIELD(&request, InfoRequest, info, &infoPointer);
  EXPECT_STATUS(module.info(&request), statusOk);
  hkClose(file);
  std::filesystem::remove(dir.path("vanishing.xwd"));

  for (const std::string& path : {dir.path("vanishing.xwd"), dir.path("folder")}) {
    HostBitmap* target = nullptr;
    ASSERT_STATUS(xwdHostBitmapCreate(4, 2, 8, 4, &target), statusOk);
    LoadRequest load;
    xwdHostLoadRequestInit(&load, path.c_str(), target, &xwdHostStoreRow, 0, 0);
    Status status = module.load(&load);
    EXPECT_TRUE(status == statusOpenFailed || status == statusReadFailed)
        << path << ": " << testsupport::statusText(status);
    xwdHostBitmapDestroy(target);
  }
}

}  // namespace

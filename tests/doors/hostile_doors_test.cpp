// The table of hostile files through every door, each door a child process:
// the tool's convert to PNG (the one-byte-a-pixel values path for 8-bit
// files), PPM and PAM and its info, the gdk-pixbuf loader in a small GTK
// program, and the Python package's read and its Pillow plugin. Each file is
// refused with the library's own reason, the same words in every door, or,
// where the table says it is valid, read as its known picture; at a peak
// memory within a few tens of MiB of the same door reading a small valid
// file. One test for each door and file, named after both; each prints its
// figures.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "case_names.h"
#include "door_runs.h"
#include "dump_bytes.h"
#include "hostile_files.h"
#include "module_under_test.h"
#include "race_files.h"
#include "temp_dir.h"
#include "xwdpicture/picture.h"

namespace {

using doortest::DoorRun;
using testsupport::PrintTo;

// What a hostile file may cost a door beyond a small valid file: far less
// than any of the pictures the table's headers claim (48 MiB and up).
constexpr long allowanceKiB = 24 * 1024;

bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// The library's reason for refusing the file, and its status text.
struct Refusal {
  Status status = statusOk;
  std::string reason;
  std::string statusText;
  bool atOpen = false;  // xwdPictureOpen itself refused: no header to report
};

Refusal libraryRefusal(const std::string& path) {
  Refusal refusal;
  XwdPictureError error{};
  XwdPicture* picture = nullptr;
  refusal.status = xwdPictureOpen(&testmodule::module(), path.c_str(), &picture, &error);
  refusal.atOpen = refusal.status != statusOk;
  if (!refusal.atOpen)
    refusal.status = xwdPictureCheck(picture, nullptr, &error);
  xwdPictureClose(picture);
  refusal.reason = error.message;
  char text[64];
  xwdPictureStatusText(refusal.status, text, sizeof text);
  refusal.statusText = text;
  return refusal;
}

enum class Way { convert, info, pixbuf, python };

struct Door {
  const char* name;
  Way way;
  const char* detail;  // the output's extension, or the Python code
};

// A gdk-pixbuf loader cache naming the built loader alone, made once.
const std::string& loaderCache() {
  static testsupport::TempDir dir;
  static const std::string cache = [] {
    const std::string loader = XWD_DOOR_PIXBUF_LOADER;
    if (loader.empty() || !dir.ok())
      return std::string();
    std::vector<std::string> environment;
    if (std::string(XWD_DOOR_PRELOAD) != "")
      environment = {"LD_PRELOAD=" XWD_DOOR_PRELOAD,
                     "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
    const DoorRun query = doortest::runDoor({XWD_DOOR_QUERY_LOADERS, loader}, environment);
    if (query.exitCode != 0 || query.out.find(loader) == std::string::npos)
      return std::string();
    const std::string path = dir.path("loaders.cache");
    testsupport::writeFile(path, std::vector<uint8_t>(query.out.begin(), query.out.end()));
    return path;
  }();
  return cache;
}

std::vector<std::string> pythonEnvironment() {
  std::vector<std::string> environment = {
      "XWDPICTURE_LIBRARY=" XWD_DOOR_PICTURE_LIBRARY, "XWDFILTER_MODULE=" XWD_MODULE_PATH,
      "PYTHONPATH=" XWD_DOOR_PYTHON_PACKAGE, "PYTHONDONTWRITEBYTECODE=1"};
  if (std::string(XWD_DOOR_ASAN_RUNTIME) != "") {
    environment.push_back("LD_PRELOAD=" XWD_DOOR_ASAN_RUNTIME);
    environment.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
  }
  return environment;
}

// Why the door cannot be run here, or "".
std::string unavailable(const Door& door) {
  switch (door.way) {
    case Way::convert:
    case Way::info:
      return "";
    case Way::pixbuf:
      if (std::string(XWD_DOOR_PIXBUF_CHILD).empty())
        return "the gdk-pixbuf loader is not built (no gdk-pixbuf-2.0 development files)";
      return loaderCache().empty() ? "gdk-pixbuf-query-loaders cannot list the built loader" : "";
    case Way::python: {
      if (std::string(XWD_DOOR_PYTHON).empty())
        return XWD_DOOR_THREAD_SANITIZED
                   ? "the ThreadSanitizer runtime cannot be brought into a running interpreter"
                   : "no Python interpreter was found for the package";
      const DoorRun probe =
          doortest::runDoor({XWD_DOOR_PYTHON, "-c", "import numpy, PIL"}, pythonEnvironment());
      return probe.exitCode == 0 ? "" : "the interpreter lacks NumPy or Pillow: " + probe.err;
    }
  }
  return "";
}

// The Python code: reads sys.argv[1], its code setting width, height and
// rgb (rows of red, green, blue), and prints "W x H" and the bytes in hex as
// the gdk-pixbuf program does; an exception's type and text on standard
// error, exit 1.
std::string pythonProgram(const char* reading) {
  return std::string("import sys, xwdfilter\nfrom PIL import Image\ntry:\n    ") + reading +
         "\nexcept Exception as error:\n"
         "    print(type(error).__name__ + ': ' + str(error), file=sys.stderr)\n"
         "    sys.exit(1)\n"
         "print(f'{width} x {height}')\nprint(rgb.hex())\n";
}

// Where a conversion of `path` is written: beside it, under its name.
std::string outputOf(const Door& door, const std::string& path) {
  return path + "." + door.detail;
}

DoorRun runThrough(const Door& door, const std::string& path) {
  switch (door.way) {
    case Way::convert:
      return doortest::runDoor({XWDTOOL_PATH, "convert", "-q", path, outputOf(door, path)}, {});
    case Way::info:
      return doortest::runDoor({XWDTOOL_PATH, "info", path}, {});
    case Way::pixbuf: {
      std::vector<std::string> environment = {"GDK_PIXBUF_MODULE_FILE=" + loaderCache()};
      if (std::string(XWD_DOOR_ASAN_RUNTIME) != "")
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");
      return doortest::runDoor({XWD_DOOR_PIXBUF_CHILD, path}, environment);
    }
    case Way::python:
      return doortest::runDoor({XWD_DOOR_PYTHON, "-c", pythonProgram(door.detail), path},
                               pythonEnvironment());
  }
  return {};
}

// Why the door cannot be run here, or "": asked once a process.
const std::string& unavailableHere(const Door& door) {
  static std::map<std::string, std::string> reasons;
  const auto known = reasons.find(door.name);
  if (known != reasons.end())
    return known->second;
  return reasons[door.name] = unavailable(door);
}

std::string mebibytes(long kibibytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(kibibytes) / 1024.0);
  return text;
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes)
    text += {digits[b >> 4], digits[b & 15]};
  return text;
}

std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The picture of a PPM or PAM the tool wrote: 8-bit RGB, as it writes them.
bool readNetpbm(const std::vector<uint8_t>& bytes, testrace::KnownPicture* picture) {
  const std::string text(bytes.begin(), bytes.end());
  unsigned width = 0, height = 0, maxval = 0, depth = 3;
  size_t data = 0;
  int used = 0;
  if (text.rfind("P6", 0) == 0) {
    if (std::sscanf(text.c_str(), "P6 %u %u %u%n", &width, &height, &maxval, &used) != 3)
      return false;
    data = size_t(used) + 1;
  } else if (text.rfind("P7\n", 0) == 0) {
    const size_t end = text.find("ENDHDR\n");
    if (end == std::string::npos ||
        std::sscanf(text.c_str(), "P7 WIDTH %u HEIGHT %u DEPTH %u MAXVAL %u", &width, &height,
                    &depth, &maxval) != 4)
      return false;
    data = end + 7;
  } else {
    return false;
  }
  if (maxval != 255 || depth != 3 || bytes.size() != data + size_t(width) * height * 3)
    return false;
  *picture = {width, height, std::vector<uint8_t>(bytes.begin() + long(data), bytes.end())};
  return true;
}

// The picture of a PNG the tool wrote, as RGB through libpng's own reader.
bool readPng(const std::string& path, testrace::KnownPicture* picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    return false;
  *picture = {image.width, image.height, rgb};
  return true;
}

// What the door showed of a file it read: its output file, or "W x H" and
// the bytes in hex on standard output.
std::string shown(const Door& door, const std::string& path, const DoorRun& run) {
  testrace::KnownPicture picture;
  switch (door.way) {
    case Way::convert: {
      const std::string out = outputOf(door, path);
      const bool read = std::string(door.detail) == "png" ? readPng(out, &picture)
                                                          : readNetpbm(slurp(out), &picture);
      if (!read)
        return "no picture in " + out;
      break;
    }
    case Way::info:
      return "";
    case Way::pixbuf:
    case Way::python:
      return run.out;
  }
  return std::to_string(picture.width) + " x " + std::to_string(picture.height) + "\n" +
         hexOf(picture.rgb) + "\n";
}

// Whether the first eight bytes are header_size and file_version of either
// version, as the module's own test of a file asks.
bool xwdSignature(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 8)
    return false;
  const uint64_t size = testdump::getBig(bytes, 0, 4), version = testdump::getBig(bytes, 4, 4);
  return (version == 7 && size >= 100) || (version == 6 && size >= 40);
}

// One door given one file of the table.
struct DoorCase {
  std::string name;
  Door door;
  size_t row;
};

class HostileFiles : public testing::TestWithParam<DoorCase> {};

// The door on a small valid file, once a process.
const DoorRun& baselineOf(const Door& door, const std::string& path) {
  static std::map<std::string, DoorRun> runs;
  const auto known = runs.find(door.name);
  if (known != runs.end())
    return known->second;
  testsupport::writeFile(path, testrace::candidates()[0].bytes);
  return runs[door.name] = runThrough(door, path);
}

TEST_P(HostileFiles, RefusedInTheLibrarysWordsOrReadRight) {
  const Door& door = GetParam().door;
  const testhostile::HostileFile& file = testhostile::hostileFiles()[GetParam().row];
  const std::string why = unavailableHere(door);
  if (!why.empty()) {
    // A build that cannot hold the door at all is no missing install.
    if (underCi() && !(door.way == Way::python && XWD_DOOR_THREAD_SANITIZED))
      FAIL() << door.name << " cannot run under CI: " << why;
    GTEST_SKIP() << why;
  }
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const DoorRun& baseline = baselineOf(door, dir.path("valid.xwd"));
  ASSERT_EQ(baseline.exitCode, 0) << door.name << " on a small valid file: " << baseline.err;
  ASSERT_GT(baseline.maxRssKiB, 0);

  const std::string path = dir.path(file.name + ".xwd");
  testsupport::writeFile(path, file.bytes);
  const Refusal library = libraryRefusal(path);
  // The table's own expectation, so that the library's words are checked too.
  if (file.valid()) {
    ASSERT_EQ(library.status, statusOk) << library.statusText << ": " << library.reason;
  } else {
    ASSERT_EQ(library.statusText, file.status) << library.reason;
    ASSERT_NE(library.reason.find(file.words), std::string::npos) << library.reason;
  }

  const DoorRun run = runThrough(door, path);
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_LE(run.maxRssKiB, baseline.maxRssKiB + allowanceKiB)
      << "peak " << run.maxRssKiB << " KiB against " << baseline.maxRssKiB << " KiB";
  std::string outcome;
  if (file.valid()) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (door.way == Way::info) {
      EXPECT_EQ(run.out.rfind(path + ": XWD ", 0), 0u) << run.out;
      EXPECT_EQ(run.out.find("cannot show its pixels"), std::string::npos) << run.out;
    } else {
      const testrace::KnownPicture& picture = file.picture;
      EXPECT_EQ(shown(door, path, run), std::to_string(picture.width) + " x " +
                                            std::to_string(picture.height) + "\n" +
                                            hexOf(picture.rgb) + "\n")
          << run.err;
    }
    outcome = "read";
  } else {
    switch (door.way) {
      case Way::convert:
        EXPECT_EQ(run.exitCode, 1);
        {
          // A header it cannot show, the tool says so before why.
          const bool header = library.status == statusBadFormat ||
                              library.status == xwdPictureStatusInconsistentHeader;
          // A file of no kind it reads, the tool names the kinds it does:
          // it reads more than XWD.
          const std::string reason =
              library.status == xwdPictureStatusNotAnImage
                  ? "not a file convert reads (it reads XWD, PNG and Netpbm P1 to P7)"
                  : library.reason;
          EXPECT_EQ(run.err, "xwdtool: " + path + ": " +
                                 (header ? "cannot show its pixels: " : "") + reason + ": " +
                                 library.statusText + "\n");
        }
        EXPECT_NE(access(outputOf(door, path).c_str(), F_OK), 0);
        outcome = "refused";
        break;
      case Way::info:
        // info reports what a header says: it must fail where there is no
        // header to report, and name a header's contradiction beside it.
        if (run.exitCode != 0 || library.atOpen) {
          EXPECT_EQ(run.exitCode, 1);
          EXPECT_NE(run.err.find(library.reason + ": " + library.statusText), std::string::npos)
              << run.err;
          outcome = "refused";
        } else {
          EXPECT_EQ(run.out.rfind(path + ": XWD ", 0), 0u) << run.out;
          if (library.status == xwdPictureStatusInconsistentHeader) {
            EXPECT_NE(run.out.find("cannot show its pixels: " + library.reason), std::string::npos)
                << run.out;
          }
          outcome = run.out.find(library.reason) != std::string::npos ? "reported, with the reason"
                                                                      : "reported, header only";
        }
        break;
      case Way::pixbuf:
        EXPECT_EQ(run.exitCode, 1) << run.out;
        // gdk-pixbuf refuses an empty file itself, before any loader sees it.
        EXPECT_NE(
            run.err.find(file.bytes.empty() ? std::string("contains no data") : library.reason),
            std::string::npos)
            << run.err;
        outcome = file.bytes.empty() ? "refused by gdk-pixbuf" : "refused";
        break;
      case Way::python:
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        // Pillow asks the plugin of the first eight bytes alone; what is not
        // an XWD header there is no XWD file to it, whatever the rest holds.
        if (std::string(door.name) == "python_pillow" && !xwdSignature(file.bytes)) {
          EXPECT_EQ(run.err.rfind("UnidentifiedImageError: cannot identify image file", 0), 0u)
              << run.err;
        } else {
          EXPECT_NE(run.err.find(library.reason + ": " + library.statusText), std::string::npos)
              << run.err;
        }
        outcome = "refused: " + run.err.substr(0, run.err.find(':'));
        break;
    }
  }
  std::printf("[ door ] %s, %s: %s, %s, %s MiB (+%s over %s MiB)\n", door.name, file.name.c_str(),
              file.valid() ? "valid" : (library.reason + ": " + library.statusText).c_str(),
              outcome.c_str(), mebibytes(run.maxRssKiB).c_str(),
              mebibytes(run.maxRssKiB - baseline.maxRssKiB).c_str(),
              mebibytes(baseline.maxRssKiB).c_str());
}

const Door doors[] = {
    {"tool_convert_png", Way::convert, "png"},
    {"tool_convert_ppm", Way::convert, "ppm"},
    {"tool_convert_pam", Way::convert, "pam"},
    {"tool_info", Way::info, ""},
    {"pixbuf_loader", Way::pixbuf, ""},
    {"python_read", Way::python,
     "picture = xwdfilter.read(sys.argv[1])\n"
     "    height, width, rgb = picture.shape[0], picture.shape[1], picture.tobytes()"},
    {"python_pillow", Way::python,
     "image = Image.open(sys.argv[1])\n    image.load()\n"
     "    (width, height), rgb = image.size, image.convert('RGB').tobytes()"},
};

std::vector<DoorCase> doorCases() {
  std::vector<DoorCase> cases;
  for (const Door& door : doors)
    for (size_t row = 0; row < testhostile::hostileFiles().size(); ++row)
      cases.push_back(
          {std::string(door.name) + "__" + testhostile::hostileFiles()[row].name, door, row});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Doors, HostileFiles, testing::ValuesIn(doorCases()),
                         testsupport::CaseName());

}  // namespace

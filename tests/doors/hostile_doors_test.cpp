// The table of hostile files through every door, each door a child process:
// the tool's convert to PNG (the one-byte-a-pixel values path for 8-bit
// files), PPM and PAM and its info, the gdk-pixbuf loader in a small GTK
// program, and the Python package's read and its Pillow plugin. Each file is
// refused with the library's own reason, the same words in every door, at a
// peak memory within a few tens of MiB of the same door reading a small
// valid file. The figures are printed as a table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "case_names.h"
#include "door_runs.h"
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
        return "no Python interpreter was found for the package";
      const DoorRun probe =
          doortest::runDoor({XWD_DOOR_PYTHON, "-c", "import numpy, PIL"}, pythonEnvironment());
      return probe.exitCode == 0 ? "" : "the interpreter lacks NumPy or Pillow: " + probe.err;
    }
  }
  return "";
}

// The Python code: reads sys.argv[1]; an exception's type and text on
// standard error, exit 1.
std::string pythonProgram(const char* reading) {
  return std::string("import sys, xwdfilter\nfrom PIL import Image\ntry:\n    ") + reading +
         "\nexcept Exception as error:\n"
         "    print(type(error).__name__ + ': ' + str(error), file=sys.stderr)\n"
         "    sys.exit(1)\n";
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

std::string mebibytes(long kibibytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(kibibytes) / 1024.0);
  return text;
}

class HostileFiles : public testing::TestWithParam<Door> {};

TEST_P(HostileFiles, AreRefusedInTheLibrarysWordsWithinAFewMebibytes) {
  const Door& door = GetParam();
  const std::string why = unavailable(door);
  if (!why.empty()) {
    if (underCi())
      FAIL() << door.name << " cannot run under CI: " << why;
    GTEST_SKIP() << why;
  }
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string valid = dir.path("valid.xwd");
  testsupport::writeFile(valid, testrace::candidates()[0].bytes);
  const DoorRun baseline = runThrough(door, valid);
  ASSERT_EQ(baseline.exitCode, 0) << door.name << " on a small valid file: " << baseline.err;
  ASSERT_GT(baseline.maxRssKiB, 0);

  std::string table = "[ door ] " + std::string(door.name) + ": baseline " +
                      mebibytes(baseline.maxRssKiB) + " MiB\n";
  for (const testhostile::HostileFile& file : testhostile::hostileFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = dir.path(std::string(file.name) + ".xwd");
    testsupport::writeFile(path, file.bytes);
    const Refusal library = libraryRefusal(path);
    // The table's own expectation, so that the library's words are checked too.
    ASSERT_EQ(library.statusText, file.status) << library.reason;
    ASSERT_NE(library.reason.find(file.words), std::string::npos) << library.reason;

    const DoorRun run = runThrough(door, path);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_LE(run.maxRssKiB, baseline.maxRssKiB + allowanceKiB)
        << "peak " << run.maxRssKiB << " KiB against " << baseline.maxRssKiB << " KiB";
    std::string outcome;
    switch (door.way) {
      case Way::convert:
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err,
                  "xwdtool: " + path + ": " + library.reason + ": " + library.statusText + "\n");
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
          EXPECT_EQ(run.out.rfind(path + ": XWD version", 0), 0u) << run.out;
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
        EXPECT_NE(run.err.find(library.reason), std::string::npos) << run.err;
        outcome = "refused";
        break;
      case Way::python:
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(library.reason + ": " + library.statusText), std::string::npos)
            << run.err;
        outcome = "refused: " + run.err.substr(0, run.err.find(':'));
        break;
    }
    table += "  " + std::string(file.name) + ": " + library.statusText + ", " + outcome + ", " +
             mebibytes(run.maxRssKiB) + " MiB (+" + mebibytes(run.maxRssKiB - baseline.maxRssKiB) +
             ")\n";
  }
  std::printf("%s", table.c_str());
}

const Door doors[] = {
    {"tool_convert_png", Way::convert, "png"},
    {"tool_convert_ppm", Way::convert, "ppm"},
    {"tool_convert_pam", Way::convert, "pam"},
    {"tool_info", Way::info, ""},
    {"pixbuf_loader", Way::pixbuf, ""},
    {"python_read", Way::python, "xwdfilter.read(sys.argv[1])"},
    {"python_pillow", Way::python, "Image.open(sys.argv[1]).load()"},
};
INSTANTIATE_TEST_SUITE_P(Doors, HostileFiles, testing::ValuesIn(doors), testsupport::CaseName());

}  // namespace

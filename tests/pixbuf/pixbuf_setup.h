// What every loader test process shares: a gdk-pixbuf loader cache naming the
// built loader beside the system's loaders, and a data folder whose MIME
// database has the loader's header rule. Both are made on the first call,
// and this process's GDK_PIXBUF_MODULE_FILE and XDG_DATA_HOME point at them
// before gdk-pixbuf is first used; child programs get them through
// loaderEnvironment().
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rgb_image.h"
#include "temp_dir.h"

namespace pixbuftest {

using testsupport::TempDir;
using xwdpicture::RgbImage;

struct PixbufSetup {
  std::string moduleFile;  // the loader cache
  std::string dataHome;    // share/ with mime/ beneath it
  std::string failure;     // why the setup could not be made
};

const PixbufSetup& pixbufSetup();

// GDK_PIXBUF_MODULE_FILE, XDG_DATA_HOME and, in a sanitized build, the
// runtime an uninstrumented program needs preloaded to open the loader.
std::vector<std::string> loaderEnvironment();

// Every loader test: fails at once when the setup could not be made.
class PixbufTest : public testing::Test {
 protected:
  void SetUp() override;
  TempDir scratch_;
};

// The pixels of a GdkPixbuf file read through gdk_pixbuf_new_from_file, as
// 8-bit RGB (empty, with the reason, when it failed).
struct PixbufRead {
  RgbImage image;
  std::string error;
  int errorCode = 0;
  bool hasAlpha = false;
};
PixbufRead readWithPixbuf(const std::string& path);
// The same through a GdkPixbufLoader fed `chunk` bytes at a time, as eog and
// the thumbnailers feed it; `type` names the loader ("" lets it guess).
PixbufRead readWithPixbufLoader(const std::string& path, size_t chunk, const std::string& type);

// The tool's picture of an XWD file (decodeXwd through the built module).
struct ToolRead {
  RgbImage image;
  int32_t status = 0;
};
ToolRead readWithTool(const std::string& path);

// "(r, g, b) for (r, g, b) at (x, y)", the first pixel that differs; "" when
// the two are equal in size and every component.
std::string firstDifference(const RgbImage& have, const RgbImage& want);

}  // namespace pixbuftest

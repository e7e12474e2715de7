#include "pixbuf_setup.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "child_process.h"
#include "module_under_test.h"
#include "xwd_read.h"

namespace pixbuftest {

namespace {

// Programs not built with the sanitizer reach the instrumented loader only
// with its runtime loaded first; their own leaks are not ours.
std::vector<std::string> sanitizerEnvironment() {
  const std::string preload = XWD_PIXBUF_PRELOAD;
  if (preload.empty())
    return {};
  return {"LD_PRELOAD=" + preload, "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
}

struct SetupFolder {
  TempDir dir;
  PixbufSetup setup;
};

std::string makeSetup(const TempDir& dir, PixbufSetup* setup) {
  if (!dir.ok())
    return "no scratch folder";
  // The system's loaders too: GTK programs need theirs (SVG icons) beside ours.
  Command query{{XWD_PIXBUF_QUERY_LOADERS}, {}, dir.file("loaders.cache")};
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(XWD_PIXBUF_SYSTEM_LOADER_DIR, error)) {
    if (entry.path().extension() == ".so")
      query.argv.push_back(entry.path().string());
  }
  query.argv.push_back(XWD_PIXBUF_LOADER_PATH);
  query.environment = sanitizerEnvironment();
  const Outcome queried = runCommand(query, 60);
  if (queried.exitCode != 0)
    return "gdk-pixbuf-query-loaders failed: " + queried.error;
  setup->moduleFile = dir.file("loaders.cache");

  const std::filesystem::path mime = std::filesystem::path(dir.file("share")) / "mime";
  std::filesystem::create_directories(mime / "packages", error);
  std::filesystem::copy_file(XWD_PIXBUF_MIME_XML, mime / "packages" / "x-xwindowdump.xml", error);
  if (error)
    return "cannot copy the MIME rule: " + error.message();
  const Outcome updated = runCommand({{"update-mime-database", mime.string()}}, 60);
  if (updated.exitCode != 0)
    return "update-mime-database failed: " + updated.error;
  setup->dataHome = dir.file("share");
  setenv("GDK_PIXBUF_MODULE_FILE", setup->moduleFile.c_str(), 1);
  setenv("XDG_DATA_HOME", setup->dataHome.c_str(), 1);
  return "";
}

RgbImage imageOf(GdkPixbuf* pixbuf) {
  RgbImage image;
  image.width = uint32_t(gdk_pixbuf_get_width(pixbuf));
  image.height = uint32_t(gdk_pixbuf_get_height(pixbuf));
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  image.rgb.reserve(size_t(image.width) * image.height * 3);
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c)
        image.rgb.push_back(pixels[y * stride + x * size_t(channels) + size_t(c)]);
  return image;
}

PixbufRead finish(GdkPixbuf* pixbuf, GError* error) {
  PixbufRead read;
  if (pixbuf != nullptr) {
    read.image = imageOf(pixbuf);
    read.hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
  }
  if (error != nullptr) {
    read.error = error->message;
    read.errorCode = error->code;
    g_error_free(error);
  }
  return read;
}

}  // namespace

const PixbufSetup& pixbufSetup() {
  static const std::unique_ptr<SetupFolder> folder = [] {
    auto made = std::make_unique<SetupFolder>();
    made->setup.failure = makeSetup(made->dir, &made->setup);
    return made;
  }();
  return folder->setup;
}

std::vector<std::string> loaderEnvironment() {
  std::vector<std::string> variables = sanitizerEnvironment();
  const PixbufSetup& setup = pixbufSetup();
  if (!setup.moduleFile.empty())
    variables.push_back("GDK_PIXBUF_MODULE_FILE=" + setup.moduleFile);
  if (!setup.dataHome.empty())
    variables.push_back("XDG_DATA_HOME=" + setup.dataHome);
  return variables;
}

void PixbufTest::SetUp() {
  ASSERT_TRUE(scratch_.ok());
  const PixbufSetup& setup = pixbufSetup();
  ASSERT_TRUE(setup.failure.empty()) << setup.failure;
}

PixbufRead readWithPixbuf(const std::string& path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  PixbufRead read = finish(pixbuf, error);
  if (pixbuf != nullptr)
    g_object_unref(pixbuf);
  return read;
}

PixbufRead readWithPixbufLoader(const std::string& path, size_t chunk, const std::string& type) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = type.empty() ? gdk_pixbuf_loader_new()
                                         : gdk_pixbuf_loader_new_with_type(type.c_str(), &error);
  if (loader == nullptr)
    return finish(nullptr, error);
  const std::vector<uint8_t> bytes = testsupport::readFile(path);
  bool written = true;
  for (size_t at = 0; written && at < bytes.size(); at += chunk) {
    const size_t size = std::min(chunk, bytes.size() - at);
    written = gdk_pixbuf_loader_write(loader, bytes.data() + at, size, &error);
  }
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  PixbufRead read = finish(pixbuf, error);
  g_object_unref(loader);
  return read;
}

ToolRead readWithTool(const std::string& path) {
  ToolRead read;
  xwdtool::XwdInfo info;
  read.status = xwdtool::decodeXwd(testmodule::module(), path.c_str(), &read.image, &info);
  return read;
}

std::string firstDifference(const RgbImage& have, const RgbImage& want) {
  if (have.width != want.width || have.height != want.height)
    return std::to_string(have.width) + " x " + std::to_string(have.height) + " pixels for " +
           std::to_string(want.width) + " x " + std::to_string(want.height);
  for (size_t i = 0; i + 2 < have.rgb.size() && i + 2 < want.rgb.size(); i += 3) {
    if (have.rgb[i] != want.rgb[i] || have.rgb[i + 1] != want.rgb[i + 1] ||
        have.rgb[i + 2] != want.rgb[i + 2]) {
      const size_t pixel = i / 3;
      auto colour = [](const std::vector<uint8_t>& rgb, size_t at) {
        return "(" + std::to_string(rgb[at]) + ", " + std::to_string(rgb[at + 1]) + ", " +
               std::to_string(rgb[at + 2]) + ")";
      };
      return colour(have.rgb, i) + " for " + colour(want.rgb, i) + " at (" +
             std::to_string(pixel % have.width) + ", " + std::to_string(pixel / have.width) + ")";
    }
  }
  return "";
}

}  // namespace pixbuftest

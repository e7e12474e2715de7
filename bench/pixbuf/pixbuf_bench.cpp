// A square 32-bit XWD file (the tool's own, 0 R G B rows) opened three ways:
// the tool's decode (decodeXwd), gdk_pixbuf_new_from_file through the loader,
// and a GdkPixbufLoader fed 64 KiB at a time as eog feeds it. The loader's
// picture is checked against the tool's before anything is timed.
//   pixbuf_bench [--pixbuf_bench_side=N] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "xwd_encode.h"
#include "xwd_read.h"

namespace {

struct BenchFiles {
  std::string folder;
  std::string xwd;
  XwdModule module{};
  std::vector<uint8_t> bytes;  // the file, for the incremental case
};

// Does not return, so callers can use what they have just tested without an else branch.
[[noreturn]] void stop(const char* what) {
  std::fprintf(stderr, "pixbuf_bench: %s\n", what);
  std::exit(1);
}

xwdpicture::RgbImage picture(uint32_t side) {
  xwdpicture::RgbImage image;
  image.width = image.height = side;
  image.rgb.resize(size_t(side) * side * 3);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      uint8_t* p = &image.rgb[(size_t(y) * side + x) * 3];
      p[0] = uint8_t(x * 37 + y * 11);
      p[1] = uint8_t(x * 5 + y * 29);
      p[2] = uint8_t(x * x + y * 3);
    }
  return image;
}

// A loader cache naming only the built loader, for this process.
void useBuiltLoader(const BenchFiles& files) {
  const std::string cache = files.folder + "/loaders.cache";
  // An instrumented loader needs the sanitizer's runtime in the program
  // that opens it.
  const std::string preload = XWD_PIXBUF_PRELOAD;
  // With no preload the prefix is empty and the query tool runs in the plain environment.
  const std::string environment =
      preload.empty()
          ? ""
          : "LD_PRELOAD='" + preload + "' ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 ";
  // The command goes through a shell: the quotes keep paths with spaces whole, and the redirection
  // creates the cache file.
  const std::string command = environment + "'" + XWD_PIXBUF_QUERY_LOADERS + "' '" +
                              XWD_PIXBUF_LOADER_PATH + "' > '" + cache + "'";
  if (std::system(command.c_str()) != 0)
    stop("gdk-pixbuf-query-loaders failed");
  // gdk-pixbuf reads this variable when it first looks for its loaders, so this must run before
  // the first load in the process.
  setenv("GDK_PIXBUF_MODULE_FILE", cache.c_str(), 1);
}

void checkPixbuf(GdkPixbuf* pixbuf, const xwdpicture::RgbImage& want, const char* how) {
  if (pixbuf == nullptr || uint32_t(gdk_pixbuf_get_width(pixbuf)) != want.width ||
      uint32_t(gdk_pixbuf_get_height(pixbuf)) != want.height)
    stop(how);
  const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
  for (uint32_t y = 0; y < want.height; ++y)
    if (std::memcmp(gdk_pixbuf_read_pixels(pixbuf) + y * stride,
                    &want.rgb[size_t(y) * want.width * 3], size_t(want.width) * 3) != 0)
      stop(how);
}

// Returns a reference the caller must release, or null if the loader has no picture. The last
// piece is shorter: 150000 bytes go in as 65536, 65536 and 18928.
GdkPixbuf* loadInPieces(const std::vector<uint8_t>& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("xwd", nullptr);
  for (size_t at = 0; at < bytes.size(); at += 65536)
    gdk_pixbuf_loader_write(loader, bytes.data() + at, std::min<size_t>(65536, bytes.size() - at),
                            nullptr);
  // Closing tells the loader that no more data follows, and has to happen before its last
  // reference is dropped.
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  // The loader owns the pixbuf it hands out, so an extra reference is taken before the loader goes
  // away.
  if (pixbuf != nullptr)
    g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

void prepare(BenchFiles* files, uint32_t side) {
  std::string folder = (std::filesystem::temp_directory_path() / "pixbuf-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr)
    stop("no scratch folder");
  files->folder = folder;
  files->xwd = folder + "/square.xwd";
  if (xwdModuleOpen(XWD_BENCH_MODULE_PATH, &files->module) != statusOk)
    stop("cannot load the module");
  const xwdpicture::RgbImage image = picture(side);
  xwdpicture::EncodeOptions options;
  options.bitsPerPixel = 32;
  if (xwdpicture::encodeXwd(files->module, image, files->xwd.c_str(), options) != statusOk)
    stop("cannot write the file");
  std::ifstream in(files->xwd, std::ios::binary);
  files->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  useBuiltLoader(*files);

  xwdpicture::RgbImage decoded;
  xwdtool::XwdInfo info;
  if (xwdtool::decodeXwd(files->module, files->xwd.c_str(), &decoded, &info) != statusOk ||
      decoded.rgb != image.rgb)
    stop("the tool's decode is not the picture");
  GdkPixbuf* whole = gdk_pixbuf_new_from_file(files->xwd.c_str(), nullptr);
  checkPixbuf(whole, image, "gdk_pixbuf_new_from_file is not the picture");
  g_object_unref(whole);
  GdkPixbuf* pieces = loadInPieces(files->bytes);
  checkPixbuf(pieces, image, "the incremental load is not the picture");
  g_object_unref(pieces);
}

// Takes its own flag out of argv by moving the other arguments down, so Google Benchmark does not
// see it. If the flag is repeated, the last one counts.
uint32_t sideFrom(int* argc, char** argv) {
  uint32_t side = 4096;
  int kept = 1;
  for (int k = 1; k < *argc; ++k) {
    const char* flag = "--pixbuf_bench_side=";
    if (std::strncmp(argv[k], flag, std::strlen(flag)) == 0)
      side = uint32_t(std::strtoul(argv[k] + std::strlen(flag), nullptr, 10));
    else
      argv[kept++] = argv[k];
  }
  *argc = kept;
  // Text that is not a number parses as 0 and is refused here too.
  if (side < 1 || side > 8192)
    stop("--pixbuf_bench_side is 1 to 8192");
  return side;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t side = sideFrom(&argc, argv);
  BenchFiles files;
  prepare(&files, side);
  const int64_t pixels = int64_t(side) * side;

  benchmark::RegisterBenchmark("ToolDecode", [&](benchmark::State& state) {
    for (auto _ : state) {
      xwdpicture::RgbImage image;
      xwdtool::XwdInfo info;
      if (xwdtool::decodeXwd(files.module, files.xwd.c_str(), &image, &info) != statusOk)
        state.SkipWithError("decodeXwd failed");
      benchmark::DoNotOptimize(image.rgb.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PixbufNewFromFile", [&](benchmark::State& state) {
    for (auto _ : state) {
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(files.xwd.c_str(), nullptr);
      if (pixbuf == nullptr)
        state.SkipWithError("gdk_pixbuf_new_from_file failed");
      else
        g_object_unref(pixbuf);
    }
    state.SetItemsProcessed(state.iterations() * pixels);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PixbufLoaderInPieces", [&](benchmark::State& state) {
    for (auto _ : state) {
      GdkPixbuf* pixbuf = loadInPieces(files.bytes);
      if (pixbuf == nullptr)
        state.SkipWithError("the incremental load failed");
      else
        g_object_unref(pixbuf);
    }
    state.SetItemsProcessed(state.iterations() * pixels);
  })->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  xwdModuleClose(&files.module);
  std::filesystem::remove_all(files.folder);
  return 0;
}

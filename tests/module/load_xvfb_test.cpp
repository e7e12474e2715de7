// Dumps that a real X server writes: an 8-bit virtual screen painted in six
// colours, dumped as a ZPixmap and as an XYPixmap. Both must load to the
// server's own pixel values, and those must map to the colours painted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dump_bytes.h"
#include "expect_status.h"
#include "load_harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// Starts argv[0] from PATH with DISPLAY set, its output into log; -1 on failure.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display, const fs::path& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0)
      env.emplace_back(*e);
  if (!display.empty())
    env.push_back("DISPLAY=" + display);
  std::vector<char*> args, envs;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env)
    envs.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envs.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envs.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int waitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop(pid_t pid) {
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A private X server on the first free display tried, with the clients
// started on it; everything is stopped by process id and the directory removed.
class VirtualScreen {
 public:
  ~VirtualScreen() {
    for (pid_t client : clients_)
      stop(client);
    stop(server_);
    std::error_code ignored;
    if (!dir_.empty())
      fs::remove_all(dir_, ignored);
  }

  bool start(const std::string& screen, std::string* why) {
    screen_ = screen;
    std::string pattern = (fs::temp_directory_path() / "xwdload-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      return fail(why, "no temporary directory");
    dir_ = pattern;
    // Display numbers are tried from one that depends on the process, so that
    // parallel runs rarely meet; a number whose lock another server holds makes
    // Xvfb exit at once, and the next one is tried.
    const int first = 100 + int(getpid() % 400);
    for (int display = first; display < first + 40; ++display) {
      std::string number;
      if (startServer(display, &number)) {
        display_ = ":" + number;
        return true;
      }
    }
    return fail(why, "Xvfb did not start on any display tried; see its log");
  }

  // Runs a client to its end; true when it succeeded.
  bool run(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv, display_, dir_ / "clients.log");
    return pid > 0 && waitExit(pid) == 0;
  }
  // Starts a client that stays until the screen goes.
  bool keep(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv, display_, dir_ / "clients.log");
    if (pid > 0)
      clients_.push_back(pid);
    return pid > 0;
  }

  const fs::path& dir() const { return dir_; }
  const std::string& display() const { return display_; }
  std::string logs() const {
    std::string text = "display " + display_ + "\n";
    for (const char* name : {"xvfb.log", "clients.log"}) {
      std::vector<uint8_t> bytes = readFile(dir_ / name);
      text += std::string(name) + ":\n" + std::string(bytes.begin(), bytes.end());
    }
    return text;
  }

 private:
  // Xvfb writes the display number to the pipe once it accepts clients. It
  // must not reset when a client leaves: that would undo what it painted.
  bool startServer(int display, std::string* number) {
    int fds[2];
    if (pipe(fds) != 0)
      return false;
    server_ = spawn({"Xvfb", ":" + std::to_string(display), "-displayfd", std::to_string(fds[1]),
                     "-screen", "0", screen_, "-nolisten", "tcp", "-noreset"},
                    "", dir_ / "xvfb.log");
    close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    while (server_ > 0 && poll(&ready, 1, 20000) == 1) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n')
        break;
      *number += c;
    }
    close(fds[0]);
    if (!number->empty())
      return true;
    stop(server_);
    server_ = -1;
    return false;
  }

  static bool fail(std::string* why, const char* text) {
    *why = text;
    return false;
  }
  fs::path dir_;
  pid_t server_ = -1;
  std::string display_, screen_;
  std::vector<pid_t> clients_;
};

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// What the screen was painted with: a tiled 8 x 4 pattern in red on blue, and
// two windows, each in two colours of its own.
constexpr int screenWidth = 64, screenHeight = 48;
constexpr uint8_t pattern[4] = {0x01, 0x03, 0xF0, 0x1C};  // first pixel in bit 0
constexpr Rgb red{255, 0, 0}, blue{0, 0, 255}, yellow{255, 255, 0}, green{0, 255, 0},
    white{255, 255, 255}, magenta{255, 0, 255};
struct Window {
  int x, y, width, height;
  Rgb fg, bg;
  const char *fgName, *bgName;
};
constexpr Window windows[2] = {{40, 8, 16, 12, yellow, green, "yellow", "green"},
                               {4, 30, 12, 10, white, magenta, "white", "magenta"}};

const Window* windowAt(int x, int y) {
  for (const Window& w : windows)
    if (x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height)
      return &w;
  return nullptr;
}

// Every pixel's colour is one the screen was painted with there, and each
// window shows its background.
bool looksPainted(const std::vector<std::vector<uint8_t>>& rows, const std::vector<Rgb>& palette,
                  std::string* where) {
  bool background[2] = {false, false};
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      Rgb have = palette[rows[size_t(y)][size_t(x)]];
      const Window* w = windowAt(x, y);
      bool ok = w ? (have == w->fg || have == w->bg)
                  : have == (pattern[y % 4] >> (x % 8) & 1 ? red : blue);
      if (w && have == w->bg)
        background[w - windows] = true;
      if (!ok) {
        *where = "pixel " + std::to_string(x) + "," + std::to_string(y) + " index " +
                 std::to_string(rows[size_t(y)][size_t(x)]) + " colour " +
                 std::to_string(have.red) + "," + std::to_string(have.green) + "," +
                 std::to_string(have.blue);
        return false;
      }
    }
  if (!background[0] || !background[1])
    *where = "a window is not painted yet";
  return background[0] && background[1];
}

// The pixels and colours a dump holds, read straight from its bytes.
struct DumpPixels {
  std::vector<std::vector<uint8_t>> rows;
  std::vector<Rgb> palette;
};

DumpPixels parseZDump(const std::vector<uint8_t>& b) {
  DumpPixels d;
  if (b.size() < 100)
    return d;
  const testdump::X11Fields fields = testdump::x11Fields(b);
  uint32_t headerSize = fields.header_size, ncolors = fields.ncolors,
           bytesPerLine = fields.bytes_per_line;
  size_t data = size_t(headerSize) + 12 * size_t(ncolors);
  if (b.size() < data + size_t(bytesPerLine) * screenHeight || ncolors > 256)
    return d;
  d.palette.assign(256, Rgb{0, 0, 0});
  for (size_t k = 0; k < ncolors; ++k) {
    size_t e = headerSize + 12 * k;  // big-endian, as this server's dumps store them
    d.palette[k] = Rgb{b[e + 4], b[e + 6], b[e + 8]};
  }
  for (int y = 0; y < screenHeight; ++y) {
    auto row = b.begin() + long(data + size_t(y) * bytesPerLine);
    d.rows.emplace_back(row, row + screenWidth);
  }
  return d;
}

// A load through the module with the test kernel: the rows and the palette
// the bitmap was given.
struct Loaded {
  Status status = 0;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<Rgb> palette;
  std::string leftovers;
};

Loaded loadDump(const std::vector<uint8_t>& bytes) {
  fake::reset();
  fake::RowSink sink;
  sink.rowBytes = screenWidth;
  HostBitmap bitmap{};
  Loaded loaded;
  loaded.status = loadtest::load(bytes, sink, &bitmap);
  loaded.rows = sink.rows;
  const fake::BitmapPalette& kept = fake::kernel().bitmapPalettes[&bitmap];
  loaded.palette.assign(256, Rgb{0, 0, 0});
  for (size_t k = 0; k < kept.palette.colors.size() && k < 256; ++k) {
    const ColorQuad& q = kept.palette.colors[k];
    loaded.palette[k] = Rgb{q.red, q.green, q.blue};
  }
  loaded.leftovers = fake::leftovers();
  fake::reset();
  return loaded;
}

class XvfbDumpTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string missing;
    for (const char* tool : {"Xvfb", "xwd", "xsetroot", "xlogo"})
      if (!onPath(tool))
        missing += std::string(" ") + tool;
    const char* ci = std::getenv("CI");
    bool mustRun = ci && std::string(ci) == "true";
    if (!missing.empty()) {
      if (mustRun)
        FAIL() << "X server tools missing in CI:" << missing;
      GTEST_SKIP() << "X server tools missing:" << missing;
    }
    std::string why;
    if (!screen.start(std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x8",
                      &why)) {
      if (mustRun)
        FAIL() << why;
      GTEST_SKIP() << why;
    }
  }

  VirtualScreen screen;
};

TEST_F(XvfbDumpTest, ZPixmapAndXYPixmapDumpsLoadToTheServersPixels) {
  fs::path xbm = screen.dir() / "pattern.xbm";
  {
    std::ofstream out(xbm);
    out << "#define pattern_width 8\n#define pattern_height 4\n"
        << "static unsigned char pattern_bits[] = {\n   0x01, 0x03, 0xf0, 0x1c};\n";
  }
  ASSERT_TRUE(screen.run({"xsetroot", "-bitmap", xbm.string(), "-fg", "red", "-bg", "blue"}));
  for (const Window& w : windows) {
    std::string geometry = std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
                           std::to_string(w.x) + "+" + std::to_string(w.y);
    ASSERT_TRUE(
        screen.keep({"xlogo", "-bw", "0", "-g", geometry, "-fg", w.fgName, "-bg", w.bgName}));
  }

  // The windows paint when the server gets round to them: dump until the
  // screen shows everything that was painted and holds still across the
  // plane dump.
  fs::path zPath = screen.dir() / "z.xwd", xyPath = screen.dir() / "xy.xwd";
  std::vector<uint8_t> zBytes, xyBytes;
  DumpPixels server;
  std::string where = "no dump";
  bool still = false;
  for (int attempt = 0; attempt < 100 && !still; ++attempt) {
    if (attempt)
      usleep(100000);
    ASSERT_TRUE(screen.run({"xwd", "-root", "-silent", "-out", zPath.string()}));
    zBytes = readFile(zPath);
    server = parseZDump(zBytes);
    if (server.rows.empty() || !looksPainted(server.rows, server.palette, &where))
      continue;
    ASSERT_TRUE(screen.run({"xwd", "-root", "-silent", "-xy", "-out", xyPath.string()}));
    xyBytes = readFile(xyPath);
    ASSERT_TRUE(screen.run({"xwd", "-root", "-silent", "-out", zPath.string()}));
    still = readFile(zPath) == zBytes;
    where = "the screen kept changing";
  }
  ASSERT_TRUE(still) << where << "\n" << screen.logs();
  // The real server's headers: first pixels in the low bits, planes in X11 order.
  ASSERT_GE(xyBytes.size(), 100u);
  EXPECT_EQ(testdump::x11Fields(zBytes).pixmap_format, 2u);
  EXPECT_EQ(testdump::x11Fields(xyBytes).pixmap_format, 1u);
  EXPECT_EQ(testdump::x11Fields(zBytes).bitmap_bit_order, 0u);

  Loaded z = loadDump(zBytes);
  Loaded xy = loadDump(xyBytes);
  ASSERT_STATUS(z.status, statusOk);
  ASSERT_STATUS(xy.status, statusOk);
  EXPECT_EQ(z.leftovers, "");
  EXPECT_EQ(xy.leftovers, "");
  ASSERT_EQ(z.rows.size(), size_t(screenHeight));
  ASSERT_EQ(xy.rows.size(), size_t(screenHeight));

  // The 8-bit ZPixmap arrives as the server holds it, one colormap index per
  // byte, and the plane dump merges to the very same indices.
  auto matching = [&](const std::vector<std::vector<uint8_t>>& rows) {
    int same = 0;
    for (int y = 0; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x)
        same += rows[size_t(y)][size_t(x)] == server.rows[size_t(y)][size_t(x)];
    return same;
  };
  EXPECT_EQ(matching(z.rows), screenWidth * screenHeight) << "pixels of the ZPixmap dump";
  EXPECT_EQ(matching(xy.rows), screenWidth * screenHeight) << "pixels of the XYPixmap dump";
  // And the palettes the bitmaps got show the colours painted.
  EXPECT_TRUE(looksPainted(z.rows, z.palette, &where)) << where;
  EXPECT_TRUE(looksPainted(xy.rows, xy.palette, &where)) << where;
}

}  // namespace

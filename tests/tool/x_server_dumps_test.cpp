// Dumps a real X server writes, decoded by the tool: the same window dumped
// at depths 8, 15, 16 and 24 (stored at 32 bits a pixel), ZPixmap and
// XYPixmap, must give one and the same picture. Needs Xvfb, xlogo and xwd
// (skipped when they are missing).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "png_io.h"
#include "tool_runner.h"

namespace {

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

int shell(const std::string& script) {
  return std::system(("sh -c '" + script + "'").c_str());
}

// An X server of one depth showing one xlogo window, stopped on destruction.
// -noreset: a server that resets when its last client leaves can drop a
// client that connects meanwhile.
class XServer {
 public:
  XServer(const tooltest::ScratchDir& dir, int depth) : dir_(dir) {
    shell("cd " + dir_.path("") + " && (Xvfb -displayfd 3 -screen 0 64x48x" +
          std::to_string(depth) +
          " -nolisten tcp -noreset 3>display >/dev/null 2>&1 & echo $! >server.pid) && "
          "for i in $(seq 200); do [ -s display ] && break; sleep 0.05; done && "
          "(DISPLAY=:$(cat display) xlogo -geometry 33x21+0+0 -bg \"#00ff00\" -fg \"#ff00ff\" "
          ">/dev/null 2>&1 & echo $! >client.pid)");
  }
  ~XServer() {
    shell("cd " + dir_.path("") + " && kill $(cat client.pid) $(cat server.pid) 2>/dev/null; " +
          "rm -f display client.pid server.pid");
  }
  // xwd of the xlogo window into `name`; false while it cannot be had.
  bool dump(const std::string& name, bool planes) const {
    return shell("cd " + dir_.path("") + " && DISPLAY=:$(cat display) xwd -name xlogo -silent " +
                 (planes ? "-xy " : "") + "> " + name + " 2>/dev/null") == 0;
  }

 private:
  const tooltest::ScratchDir& dir_;
};

bool hasColour(const xwdpicture::RgbImage& image, uint32_t rgb) {
  for (size_t k = 0; k < image.rgb.size(); k += 3)
    if ((uint32_t(image.rgb[k]) << 16 | uint32_t(image.rgb[k + 1]) << 8 | image.rgb[k + 2]) == rgb)
      return true;
  return false;
}

// The window once drawn: its background and its logo both show.
bool decodeDrawn(const tooltest::ScratchDir& dir, const std::string& name,
                 xwdpicture::RgbImage* image) {
  const std::string png = dir.path(name + ".png");
  if (tooltest::runTool({"convert", dir.path(name), png}).exitCode != 0)
    return false;
  return xwdtool::readPng(png.c_str(), image, nullptr) == statusOk && hasColour(*image, 0x00FF00) &&
         hasColour(*image, 0xFF00FF);
}

TEST(XServerDumps, DecodeAlikeAtEveryDepthAndLayout) {
  if (!have("Xvfb") || !have("xwd") || !have("xlogo"))
    GTEST_SKIP() << "Xvfb, xwd or xlogo missing";
  std::map<std::string, xwdpicture::RgbImage> decoded;
  for (int depth : {8, 15, 16, 24}) {
    tooltest::ScratchDir dir;
    XServer server(dir, depth);
    for (bool planes : {false, true}) {
      const std::string name = (planes ? "xy" : "z") + std::to_string(depth) + ".xwd";
      xwdpicture::RgbImage image;
      bool drawn = false;
      for (int attempt = 0; attempt < 200 && !drawn; ++attempt) {
        drawn = server.dump(name, planes) && decodeDrawn(dir, name, &image);
        if (!drawn)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      ASSERT_TRUE(drawn) << name << ": no green and magenta window decoded";
      decoded[name] = image;
    }
  }
  const xwdpicture::RgbImage& reference = decoded["z24.xwd"];
  for (const auto& [name, image] : decoded) {
    EXPECT_EQ(tooltest::firstDifference(image, reference), "") << name << " against z24.xwd";
    for (size_t k = 0; k < image.rgb.size(); k += 3) {
      const uint32_t c =
          uint32_t(image.rgb[k]) << 16 | uint32_t(image.rgb[k + 1]) << 8 | image.rgb[k + 2];
      ASSERT_TRUE(c == 0x00FF00 || c == 0xFF00FF || c == 0) << name << ": colour " << std::hex << c;
    }
  }
}

}  // namespace

/*
 * Produces the known test screen twice: on a real display, through xsetroot and xlogo, and as a
 * computed prediction of what each pixel shows. The prediction runs from label numbers in
 * paintedLabels through shownColour to the RGB bytes of paintedImage. Both sides use the same
 * bitmap, colour and window tables, so a change to a table moves the screen and its expected image
 * together.
 */
#include "painted_screen.h"

#include <fstream>

#include "x_clients.h"

namespace interop {

namespace {

// An X bitmap tiled over the root from its origin: bit x of row y, least
// significant bit first, is the foreground.
constexpr std::array<uint8_t, 4> rootBits{0x0f, 0x0f, 0xf0, 0x33};
constexpr int rootBitsWidth = 8;

// Rounds to the nearest level and scales back to 0..255: 128 at 5 bits becomes level 16, then 132.
uint8_t toPrecision(uint8_t value, uint32_t bits) {
  return bits >= 8 ? value : scaleLevel(nearestLevel(value, bits), bits);
}

bool writeRootBitmap(const std::string& path) {
  std::ofstream file(path);
  file << "#define root_width " << rootBitsWidth << "\n#define root_height " << rootBits.size()
       << "\nstatic char root_bits[] = {\n";
  // The int cast makes the stream print a number instead of a character, and std::dec undoes
  // std::hex, which otherwise stays set on the stream.
  for (size_t k = 0; k < rootBits.size(); ++k)
    file << (k ? ", " : "   ") << "0x" << std::hex << int(rootBits[k]) << std::dec;
  file << "};\n";
  return bool(file);
}

}  // namespace

Colour shownColour(const Colour& colour, const Precision& precision) {
  if (precision.grey) {
    // The weights add up to 100, so the result stays within 0..255. For #be8040 the sum is 13956,
    // giving level 139.
    const uint8_t level = uint8_t((30 * colour.r + 59 * colour.g + 11 * colour.b) / 100);
    return {colour.name, level, level, level};
  }
  return {colour.name, toPrecision(colour.r, precision.redBits),
          toPrecision(colour.g, precision.greenBits), toPrecision(colour.b, precision.blueBits)};
}

std::vector<int> paintedLabels(bool withWindows) {
  std::vector<int> labels(screenWidth * screenHeight);
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      // Shift binds before the mask, and the mask before the choice. In row 3, 0x33 has bit 0 set
      // and bit 2 clear, so x = 0 gets label 0 and x = 2 gets label 1.
      int label = rootBits[y % rootBits.size()] >> (x % rootBitsWidth) & 1 ? 0 : 1;
      for (const LogoWindow& w : logoWindows) {
        const int ox = x - w.x, oy = y - w.y;
        if (!withWindows || ox < 0 || oy < 0 || ox >= w.outerWidth() || oy >= w.outerHeight())
          continue;
        // The window's x and y are the outer corner of its border. Window A, at x = 6 with border
        // 3 and width 20, covers columns 6 to 31, of which 9 to 28 are inside.
        const bool inside =
            ox >= w.border && oy >= w.border && ox < w.border + w.width && oy < w.border + w.height;
        label = inside ? w.backgroundColour : w.borderColour;
      }
      labels[y * screenWidth + x] = label;
    }
  return labels;
}

RgbImage paintedImage(const std::vector<int>& labels, const Precision& precision) {
  RgbImage image{screenWidth, screenHeight, {}};
  for (int label : labels) {
    const Colour c = shownColour(painted[size_t(label)], precision);
    image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
  }
  return image;
}

std::string paintRoot(const std::string& display, const TempDir& scratch) {
  const std::string bitmap = scratch.file("root.xbm");
  if (!writeRootBitmap(bitmap))
    return "cannot write the root bitmap";
  // Foreground and background must stay painted[0] and painted[1], the labels paintedLabels gives
  // to set and clear bits.
  const RunResult run =
      runProgram({{"xsetroot", "-bitmap", bitmap, "-fg", painted[0].name, "-bg", painted[1].name},
                  "",
                  "",
                  display});
  return run.exitCode == 0 ? "" : "xsetroot: " + run.error;
}

std::vector<pid_t> startLogoWindows(const std::string& display, const TempDir& scratch,
                                    std::string* failure) {
  std::vector<pid_t> clients;
  for (const LogoWindow& w : logoWindows) {
    const std::string geometry = std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
                                 std::to_string(w.x) + "+" + std::to_string(w.y);
    const char* inside = painted[size_t(w.backgroundColour)].name;
    const pid_t pid = startProcess(
        {{"xlogo", "-name", w.name, "-geometry", geometry, "-bw", std::to_string(w.border), "-bd",
          painted[size_t(w.borderColour)].name, "-bg", inside, "-fg", inside},
         "",
         "",
         display});
    if (pid != 0)
      clients.push_back(pid);
  }
  failure->clear();
  // Waiting begins after both clients are started, and stops at the first window that fails. The
  // processes are returned even then, so that the caller can still stop them.
  for (const LogoWindow& w : logoWindows)
    if (failure->empty() && !waitViewable(display, w.name, scratch))
      *failure = std::string("xlogo window ") + w.name + " never mapped";
  return clients;
}

}  // namespace interop

// A screen of known colours on a test's own X server: the root tiled by
// xsetroot with a two-colour bitmap, and two xlogo windows each one colour
// inside a border of another (the logo is drawn in the background colour).
// What each pixel shows follows from the visual's precision.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "peer_images.h"

namespace interop {

inline constexpr int screenWidth = 64, screenHeight = 48;

struct Colour {
  const char* name;
  uint8_t r, g, b;
};

// Root pattern foreground and background, then border and background of
// window A and of window B.
inline constexpr std::array<Colour, 6> painted{{{"#ff0000", 255, 0, 0},
                                                {"#0000ff", 0, 0, 255},
                                                {"#00ff00", 0, 255, 0},
                                                {"#ffff00", 255, 255, 0},
                                                {"#ffffff", 255, 255, 255},
                                                {"#be8040", 190, 128, 64}}};

struct LogoWindow {
  const char* name;
  int x, y, width, height, border;
  int borderColour, backgroundColour;  // indices into `painted`
  int outerWidth() const { return width + 2 * border; }
  int outerHeight() const { return height + 2 * border; }
};
inline constexpr std::array<LogoWindow, 2> logoWindows{
    {{"interopA", 6, 8, 20, 12, 3, 2, 3}, {"interopB", 36, 26, 16, 10, 2, 4, 5}}};

// How a visual holds a requested colour: grey levels, or each component to
// the nearest of its levels (8 bits: as asked).
struct Precision {
  bool grey = false;
  uint32_t redBits = 8, greenBits = 8, blueBits = 8;
};

// The colour a pixel painted `colour` shows in a visual of that precision:
// the server's grey is (30 red + 59 green + 11 blue) / 100, rounded down.
Colour shownColour(const Colour& colour, const Precision& precision);

// Which painted colour each screen pixel shows: the root pattern, and the
// logo windows over it when `withWindows`.
std::vector<int> paintedLabels(bool withWindows);
// The screen, or a part of it, as the visual shows the labels.
RgbImage paintedImage(const std::vector<int>& labels, const Precision& precision);

// Tiles the root with the pattern; "" or the complaint.
std::string paintRoot(const std::string& display, const TempDir& scratch);
// Starts the logo windows and waits until both are mapped; their processes,
// to stop, and "" or the complaint in *failure.
std::vector<pid_t> startLogoWindows(const std::string& display, const TempDir& scratch,
                                    std::string* failure);

}  // namespace interop

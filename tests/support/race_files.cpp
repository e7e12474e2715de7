#include "race_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "dump_bytes.h"

namespace testrace {

namespace {

using testdump::X10Fields;
using testdump::X11Fields;

struct Colour {
  uint8_t red, green, blue;
};

// Components of the form 0xVVVV, so that every rule of turning 16 bits into
// 8 gives VV.
uint16_t wide(uint8_t value) {
  return uint16_t(value * 0x0101);
}

KnownPicture paint(uint32_t width, uint32_t height, Colour (*colourAt)(uint32_t, uint32_t)) {
  KnownPicture picture{width, height, {}};
  picture.rgb.reserve(size_t(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const Colour c = colourAt(x, y);
      picture.rgb.insert(picture.rgb.end(), {c.red, c.green, c.blue});
    }
  return picture;
}

constexpr Colour paletteColours[4] = {{255, 0, 0}, {0, 128, 0}, {64, 64, 255}, {192, 32, 96}};
uint32_t paletteValue(uint32_t x, uint32_t y) {
  return (x + 2 * y) % 4;
}

// 37 x 23, 8 bits, rows padded to 40 bytes with bytes no pixel shows.
Candidate paletteFile() {
  X11Fields f{.pixmap_width = 37,
              .pixmap_height = 23,
              .bitmap_pad = 32,
              .bytes_per_line = 40,
              .colormap_entries = 4,
              .ncolors = 4,
              .window_width = 37,
              .window_height = 23};
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  for (uint32_t v = 0; v < 4; ++v)
    testdump::append(
        bytes, testdump::x11ColorBig(v, wide(paletteColours[v].red), wide(paletteColours[v].green),
                                     wide(paletteColours[v].blue)));
  for (uint32_t y = 0; y < 23; ++y) {
    for (uint32_t x = 0; x < 37; ++x)
      bytes.push_back(uint8_t(paletteValue(x, y)));
    bytes.insert(bytes.end(), 3, 0xEE);
  }
  return {"palette_37x23", bytes,
          paint(37, 23, [](uint32_t x, uint32_t y) { return paletteColours[paletteValue(x, y)]; })};
}

Colour trueColourAt(uint32_t x, uint32_t y) {
  return {uint8_t(x * 4), uint8_t(y * 6), uint8_t(x * y)};
}

// 64 x 40 TrueColor, 32 bits a pixel, least significant byte first.
Candidate trueColourFile() {
  X11Fields f{.pixmap_depth = 24,
              .pixmap_width = 64,
              .pixmap_height = 40,
              .byte_order = 0,
              .bitmap_unit = 32,
              .bitmap_bit_order = 0,
              .bitmap_pad = 32,
              .bits_per_pixel = 32,
              .bytes_per_line = 256,
              .visual_class = 4,
              .red_mask = 0xFF0000,
              .green_mask = 0xFF00,
              .blue_mask = 0xFF,
              .window_width = 64,
              .window_height = 40};
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const Colour c = trueColourAt(x, y);
      bytes.insert(bytes.end(), {c.blue, c.green, c.red, 0});
    }
  return {"true_colour_64x40", bytes, paint(64, 40, trueColourAt)};
}

constexpr Colour bitmapColours[2] = {{255, 0, 0}, {0, 0, 255}};
uint32_t bitmapBit(uint32_t x, uint32_t y) {
  return (x / 3 + y / 5) & 1;
}

// 200 x 150, one bit a pixel, most significant bit first; pixel 0 red and 1 blue.
Candidate bitmapFile() {
  X11Fields f{.pixmap_format = 0,
              .pixmap_depth = 1,
              .pixmap_width = 200,
              .pixmap_height = 150,
              .bits_per_pixel = 1,
              .bytes_per_line = 25,
              .colormap_entries = 2,
              .ncolors = 2,
              .window_width = 200,
              .window_height = 150};
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  for (uint32_t v = 0; v < 2; ++v)
    testdump::append(
        bytes, testdump::x11ColorBig(v, wide(bitmapColours[v].red), wide(bitmapColours[v].green),
                                     wide(bitmapColours[v].blue)));
  for (uint32_t y = 0; y < 150; ++y)
    for (uint32_t byte = 0; byte < 25; ++byte) {
      uint8_t packed = 0;
      for (uint32_t bit = 0; bit < 8; ++bit)
        packed = uint8_t(packed | bitmapBit(byte * 8 + bit, y) << (7 - bit));
      bytes.push_back(packed);
    }
  return {"bitmap_200x150", bytes,
          paint(200, 150, [](uint32_t x, uint32_t y) { return bitmapColours[bitmapBit(x, y)]; })};
}

constexpr Colour version6Colours[3] = {{16, 32, 48}, {240, 224, 0}, {0, 160, 160}};
uint32_t version6Value(uint32_t x, uint32_t y) {
  return (x + y / 7) % 3;
}

// 16 x 300, version 6 ZFormat of 8 planes with three colours.
Candidate version6File() {
  X10Fields f{.pixmap_width = 16,
              .pixmap_height = 300,
              .window_width = 16,
              .window_height = 300,
              .window_ncolors = 3};
  std::vector<uint8_t> bytes = testdump::x10Header(f);
  for (uint16_t v = 0; v < 3; ++v)
    testdump::append(bytes, testdump::x10ColorBig(v, wide(version6Colours[v].red),
                                                  wide(version6Colours[v].green),
                                                  wide(version6Colours[v].blue)));
  for (uint32_t y = 0; y < 300; ++y)
    for (uint32_t x = 0; x < 16; ++x)
      bytes.push_back(uint8_t(version6Value(x, y)));
  return {"version_6_16x300", bytes, paint(16, 300, [](uint32_t x, uint32_t y) {
            return version6Colours[version6Value(x, y)];
          })};
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n <= 0)
      return false;
    done += size_t(n);
  }
  return true;
}

bool putFile(const std::string& path, const std::vector<uint8_t>& bytes, int flags) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
  if (fd < 0)
    return false;
  const bool written = writeAll(fd, bytes);
  return close(fd) == 0 && written;
}

}  // namespace

const std::vector<Candidate>& candidates() {
  static const std::vector<Candidate> files = {paletteFile(), trueColourFile(), bitmapFile(),
                                               version6File()};
  return files;
}

int matchingCandidate(uint32_t width, uint32_t height, const uint8_t* rgb, uint64_t stride) {
  const std::vector<Candidate>& files = candidates();
  for (size_t i = 0; i < files.size(); ++i) {
    const KnownPicture& known = files[i].picture;
    if (known.width != width || known.height != height)
      continue;
    const size_t row = size_t(width) * 3;
    bool same = true;
    for (uint32_t y = 0; same && y < height; ++y)
      same = std::memcmp(rgb + y * stride, known.rgb.data() + y * row, row) == 0;
    if (same)
      return int(i);
  }
  return -1;
}

const char* raceWayName(RaceWay way) {
  switch (way) {
    case RaceWay::rename:
      return "renamed over";
    case RaceWay::rewriteKeep:
      return "rewritten in place";
    case RaceWay::rewriteTruncate:
      return "truncated and rewritten";
  }
  return "?";
}

PathRacer::PathRacer(std::string path, RaceWay way) : path_(std::move(path)), way_(way) {
  if (!putFile(path_, candidates()[0].bytes, O_CREAT | O_TRUNC))
    throw std::runtime_error("cannot write " + path_);
  thread_ = std::thread([this] { run(); });
}

PathRacer::~PathRacer() {
  stop();
}

uint64_t PathRacer::stop() {
  stopping_ = true;
  if (thread_.joinable())
    thread_.join();
  return written_;
}

void PathRacer::run() {
  const std::vector<Candidate>& files = candidates();
  const std::string next = path_ + ".next";
  for (uint64_t i = 1; !stopping_; ++i) {
    const std::vector<uint8_t>& bytes = files[i % files.size()].bytes;
    bool done = false;
    switch (way_) {
      case RaceWay::rename:
        done = putFile(next, bytes, O_CREAT | O_TRUNC) && rename(next.c_str(), path_.c_str()) == 0;
        break;
      case RaceWay::rewriteKeep:
        done = putFile(path_, bytes, 0);
        break;
      case RaceWay::rewriteTruncate:
        done = putFile(path_, bytes, O_TRUNC);
        break;
    }
    written_ += done ? 1 : 0;
    // Bursts of changes between quiet spells, so that reads meet both a
    // changing file and one that stays put while it is read.
    std::this_thread::sleep_for(i % 9 == 0 ? std::chrono::microseconds(3000)
                                           : std::chrono::microseconds(i * 37 % 200));
  }
}

bool mixedPictureAllowed(RaceWay way) {
  return way == RaceWay::rewriteKeep;
}

void RaceCounts::refused(const std::string& reason) {
  ++refusals;
  for (const std::string& seen : reasons)
    if (seen == reason)
      return;
  if (reasons.size() < 12)
    reasons.push_back(reason);
}

std::string RaceCounts::summary(uint64_t written) const {
  std::string text = std::to_string(pictures) + " pictures (";
  for (size_t i = 0; i < perCandidate.size(); ++i)
    text +=
        (i ? ", " : "") + std::string(candidates()[i].name) + " " + std::to_string(perCandidate[i]);
  text += "), " + std::to_string(mixed) + " pictures of no candidate, " + std::to_string(refusals) +
          " refusals, " + std::to_string(written) + " files put in place";
  for (const std::string& reason : reasons)
    text += "\n  refused: " + reason;
  return text;
}

int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool raceGoesOn(int64_t startNanoseconds, double seconds, uint64_t reads, uint64_t maxReads) {
  return reads < maxReads && double(nowNanoseconds() - startNanoseconds) < seconds * 1e9;
}

}  // namespace testrace

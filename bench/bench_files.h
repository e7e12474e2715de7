// Large XWD files for the benchmarks, written from literal header offsets so
// that a layout mistake in the module cannot confirm itself, and the rows the
// module must deliver for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xwdbench {

// Deterministic row contents: stored row `index` of a file with this seed.
void patternRow(uint64_t seed, uint64_t index, uint8_t* out, size_t length);

// The layouts the load benchmarks read.
enum class Layout {
  x11Z,       // version 7 ZPixmap, MSBFirst, nothing to reorder
  x11Bitmap,  // version 7 XYBitmap, byte_order 1, bitmap_unit 32, bitmap_bit_order 0
  x11Planes,  // version 7 XYPixmap
  x10Z,       // version 6 ZFormat
  x10Planes,  // version 6 XYFormat
};

struct DumpShape {
  Layout layout;
  uint32_t width;
  uint32_t height;
  uint32_t depth;   // bits per pixel, or planes
  uint32_t colors;  // colormap entries written (0 to 256)
};

// Bytes of one stored row (a plane row in the plane layouts) and how many
// stored rows follow the colormap.
uint32_t storedRowLength(const DumpShape& shape);
uint64_t storedRowCount(const DumpShape& shape);
// Bytes of every row the reader delivers.
uint32_t deliveredRowLength(const DumpShape& shape);
uint64_t imageBytes(const DumpShape& shape);

// Writes the whole file; false when it cannot be written.
bool writeDump(const std::string& path, const DumpShape& shape, uint64_t seed);

// Row `row` as the reader must deliver it, into out (deliveredRowLength bytes).
void expectedRow(const DumpShape& shape, uint64_t seed, uint32_t row, uint8_t* out);

// A directory made at run time, removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  bool ok() const { return !path_.empty(); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace xwdbench

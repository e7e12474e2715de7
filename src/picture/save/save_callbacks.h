// The tool's save callbacks: prepareSave turns a 24-bit source bitmap (bytes
// blue, green, red per pixel) into a bitmap at the depth to write, with its
// colour table; fetchSaveRow hands out its rows; finishSave releases them.
// The converted bitmap has no rows of its own: at 16, 24 and 32 bits each
// row is converted from the source as the writer fetches it, at 1, 4 and 8
// bits packed from the palette indices prepareSave made, which the
// conversion context keeps.
//
// Rows of the converted bitmap:
//   1 bit   pixels packed most significant bit first
//   4 bits  two pixels a byte, the first in the high nibble
//   8 bits  a byte a pixel, an index into the colour table
//   16 bits 5-6-5 (red in the top bits), most significant byte first
//   24 bits the bytes red, green, blue
//   32 bits the bytes 0, red, green, blue (0x00RRGGBB most significant first)
// The writers' header says MSBFirst, and its 32-bit masks are 0xFF0000,
// 0xFF00 and 0xFF, so every reader finds these pixels where the header says.
// A version 6 row is made up to a multiple of 32 bits, the length its
// reader expects. A version 7 row is made up to the header's bitmap_pad,
// which follows the width (32 bits when it is a multiple of 4, 16 when it is
// 2 more, else 8): so rows of 8 bits and more carry no padding at all, and a
// 32-bit row is exactly width x 4 bytes, as the header states.
#pragma once

#include <cstdint>

#include "rgb_image.h"
#include "xwdfilter/xwdfilter.h"

namespace xwdpicture {

// What the tool hands its callbacks through convertParamA (as a pointer);
// convertParamA 0 means these defaults.
struct SaveSettings {
  int32_t formatCode = formatX11Dump;  // the version decides the row padding
  bool dither = false;                 // error diffusion when colours must go
  // The source's pixels as the tool holds them (red, green, blue), so that
  // they need no copy into the source bitmap, which then only gives the
  // shape; null: the source bitmap's own pixels.
  const RgbView* image = nullptr;
};

// A bitmap record of the given shape with no rows of its own, for the module
// to read the shape from when the rows are made elsewhere: a source whose
// pixels are in SaveSettings.image, or a conversion made row by row.
Status shapeBitmap(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t bytesPerLine,
                   HostBitmap** bitmap);

// Bytes of one converted row; statusBadFormat when it does not fit 31 bits.
Status saveRowLength(int32_t formatCode, int32_t width, int32_t bitsPerPixel, int32_t* length);

Status toolPrepareSave(HostBitmap* source, HostBitmap** convertedBitmap, int32_t bitsPerPixel,
                       uint32_t* flags, uint8_t** rowBuffer, int32_t one, uint64_t convertParamA,
                       uint64_t convertParamB, ConversionContext** conversionContext);
Status toolFetchSaveRow(HostBitmap* source, HostBitmap* convertedBitmap, uint8_t* rowBuffer,
                        int32_t rowIndex, int32_t rowCount, uint32_t flags, uint64_t convertParamA,
                        uint64_t convertParamB, ConversionContext* conversionContext);
Status toolFinishSave(HostBitmap* source, HostBitmap** convertedBitmap, uint32_t* flags,
                      uint8_t** rowBuffer, ConversionContext** conversionContext);

}  // namespace xwdpicture

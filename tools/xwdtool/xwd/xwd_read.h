// XWD files read through the picture library, into the tool's images: the
// tool's own record of what fltInfo and the header say, an RGB decode, a
// decode a row at a time, and the values of one-byte-a-pixel files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colour_census.h"
#include "rgb_image.h"
#include "xwdpicture/picture.h"

namespace xwdtool {

using xwdpicture::RgbImage;
using xwdpicture::ValueCensus;

// What fltInfo reported and what the header says of the pixels; the
// colormap's entries are in `colormap` (`pixels.colors` is null).
struct XwdInfo {
  int32_t formatCode = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;   // fltInfo's: the depth; pixels.bitsPerPixel is the header's
  uint64_t dataSize = 0;      // fltInfo's 32-bit product; pixels.dataSize is the file's
  char compression[21] = {};  // the report's name, kept where it is ASCII
  XwdPictureDescription pixels{};
  std::vector<XwdPictureColorEntry> colormap;
  bool coloursCounted = false;  // when asked for, and the pixels can be shown
  uint64_t colours = 0;         // distinct RGB values of the decoded pixels
};

// What a decode chose or met that the picture alone does not show.
struct XwdDecodeReport {
  uint64_t undescribedPixels = 0;  // values no colormap entry describes, shown black
  uint32_t notes = 0;              // xwdPictureNote* bits
  std::string problem;             // the library's line for a refusal
  std::string windowName;          // the header's, bytes as stored
};

// Opens path once and says what fltInfo and the header say of it; with
// countColours, also how many distinct colours its pixels decode to (not
// counted for a file whose pixels cannot be shown).
Status describeXwd(const XwdModule& module, const char* path, XwdInfo* info,
                   XwdDecodeReport* report = nullptr, bool countColours = false);
// The whole file as RGB; info and report may be null.
Status decodeXwd(const XwdModule& module, const char* path, RgbImage* image, XwdInfo* info,
                 XwdDecodeReport* report = nullptr);
// Every row handed to sink as it arrives; no image of the whole file is made.
Status decodeXwdRows(const XwdModule& module, const char* path, XwdPictureStart start,
                     XwdPictureRowSink sink, void* context, XwdDecodeReport* report = nullptr);

// A one-byte-a-pixel file as its values and the colour of each value.
struct XwdValueImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> values;   // width x height, rows top to bottom
  uint8_t colours[256][3] = {};  // red, green, blue of each value
  bool undescribed[256] = {};    // values no colormap entry describes (black)
  ValueCensus census;            // of the loaded values
};
// statusFormatUnsupported for a file that does not load as values; any
// failure leaves the caller to decode the file as RGB, which reports it.
Status decodeXwdValues(const XwdModule& module, const char* path, XwdValueImage* image,
                       XwdDecodeReport* report);

}  // namespace xwdtool

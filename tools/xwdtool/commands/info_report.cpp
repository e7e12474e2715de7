#include "info_report.h"
#include "picture_names.h"

#include <cstdio>
#include <vector>

#include "counted_words.h"
#include "status_names.h"
#include "text_escape.h"

namespace xwdtool {

namespace {

// What a status means for a file handed to the tool.
const char* failureWhat(Status status) {
  switch (status) {
    case statusBadFormat:
      return "not a readable XWD file";
    case statusOpenFailed:
      return "cannot open";
    case statusReadFailed:
      return "cannot read, or cut short";
    case statusTruncated:
      return "the file ends before the image its header describes";
    default:
      return "failed";
  }
}

bool version7(const XwdPictureDescription& d) {
  return d.formatCode == formatX11Dump;
}

// A header value by its X name; a value X has no name for keeps its number.
std::string named(uint32_t value, const std::vector<const char*>& names) {
  if (value < names.size())
    return names[value];
  return "unknown (" + std::to_string(value) + ")";
}

std::string layoutName(const XwdPictureDescription& d) {
  if (version7(d))
    return named(d.layout, {"XYBitmap", "XYPixmap", "ZPixmap"});
  return d.layout == xwdPictureLayoutXYPixmap  ? "XYFormat"
         : d.layout == xwdPictureLayoutZPixmap ? "ZFormat"
                                               : "unknown (" + std::to_string(d.layout) + ")";
}

std::string orderName(uint32_t order) {
  return named(order, {"LSBFirst", "MSBFirst"});
}

std::string className(uint32_t visualClass) {
  return named(visualClass, {"StaticGray", "GrayScale", "StaticColor", "PseudoColor", "TrueColor",
                             "DirectColor"});
}

bool usesMasks(const XwdPictureDescription& d) {
  return d.visualClass == xwdPictureTrueColor || d.visualClass == xwdPictureDirectColor ||
         (d.redMask | d.greenMask | d.blueMask) != 0;
}

// The entries the file holds, as its header states them: a version 7
// colormap too large to read still shows its size.
uint64_t colormapCount(const XwdPictureDescription& d) {
  return version7(d) ? (d.dataOffset - d.headerSize) / 12 : d.colorCount;
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

std::string plural(uint64_t count, const char* one, const char* many) {
  return counted(count, one, many);
}

// "640 x 480 at 10, -20, border 1"
std::string windowPlace(const XwdPictureDescription& d) {
  return std::to_string(d.windowWidth) + " x " + std::to_string(d.windowHeight) + " at " +
         std::to_string(d.windowX) + ", " + std::to_string(d.windowY) + ", border " +
         std::to_string(d.windowBorderWidth);
}

// DoRed, DoGreen and DoBlue by name; other bits as a number.
std::string flagNames(uint8_t flags) {
  static const char* const names[] = {"DoRed", "DoGreen", "DoBlue"};
  std::string text;
  for (int bit = 0; bit < 3; ++bit)
    if (flags & (1u << bit))
      text += std::string(text.empty() ? "" : "|") + names[bit];
  const unsigned other = flags & ~7u;
  if (other != 0 || text.empty())
    text += (text.empty() ? "" : "|") + hex(other);
  return text;
}

std::string colormapLine(size_t index, const XwdPictureColorEntry& c) {
  char text[128];
  std::snprintf(text, sizeof text, "  colormap %zu: pixel %u, red %u, green %u, blue %u, flags ",
                index, unsigned(c.pixel), unsigned(c.red), unsigned(c.green), unsigned(c.blue));
  return text + flagNames(c.flags) + "\n";
}

// Window names are bytes from the file: escaped so that they cannot move the
// terminal.
std::string quoted(const char* text) {
  return quotedText(text);
}

std::vector<std::string> noteTexts(uint32_t notes) {
  std::vector<std::string> texts;
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    const char* text = nullptr;
    if ((notes & bit) && xwdPictureNoteText(bit, &text) == statusOk)
      texts.emplace_back(text);
  }
  return texts;
}

std::string storageLine(const XwdPictureDescription& d) {
  if (!version7(d))
    return layoutName(d) + ", display type " + std::to_string(d.displayType) + ", " +
           plural(d.depth, "plane", "planes") + ", " +
           plural(colormapCount(d), "colormap entry", "colormap entries");
  return layoutName(d) + ", byte order " + orderName(d.byteOrder) + ", bitmap unit " +
         std::to_string(d.bitmapUnit) + ", bit order " + orderName(d.bitmapBitOrder) + ", pad " +
         std::to_string(d.bitmapPad) + ", " + plural(d.bytesPerLine, "byte", "bytes") +
         " per line, xoffset " + std::to_string(d.xoffset);
}

std::string colourLine(const XwdPictureDescription& d) {
  std::string line = className(d.visualClass);
  if (usesMasks(d))
    line += ", masks red " + hex(d.redMask) + ", green " + hex(d.greenMask) + ", blue " +
            hex(d.blueMask);
  return line + ", " + plural(colormapCount(d), "colormap entry", "colormap entries") +
         " (colormap_entries " + std::to_string(d.colormapEntries) + ", bits_per_rgb " +
         std::to_string(d.bitsPerRgb) + ")";
}

std::string field(const char* name, const std::string& json) {
  return std::string(",\"") + name + "\":" + json;
}

std::string number(uint64_t value) {
  return std::to_string(value);
}

}  // namespace

std::string formatName(int32_t formatCode) {
  const char* name = formatCode == formatX11Dump   ? "XWD version 7"
                     : formatCode == formatX10Dump ? "XWD version 6"
                                                   : "unknown format";
  return std::string(name) + " (" + std::to_string(formatCode) + ")";
}

std::string shortFormatName(int32_t formatCode) {
  return formatCode == formatX11Dump   ? "XWD 7"
         : formatCode == formatX10Dump ? "XWD 6"
                                       : "unknown format (" + std::to_string(formatCode) + ")";
}

std::string infoText(const std::string& file, const XwdInfo& info, bool showColormap) {
  const XwdPictureDescription& d = info.pixels;
  // The summary says only what tells files apart: the format code and an
  // uncompressed file's "None" are in the JSON.
  const std::string compression = info.compression;
  std::string text = file + ": " + shortFormatName(info.formatCode) + ", " +
                     std::to_string(d.width) + " x " + std::to_string(d.height) + ", depth " +
                     std::to_string(d.depth) + ", " + plural(d.bitsPerPixel, "bit", "bits") +
                     " per pixel, " + plural(d.dataSize, "byte", "bytes") + " of data" +
                     (compression == "None" ? "" : ", compression " + compression);
  if (info.coloursCounted)
    text += ", " + plural(info.colours, "colour", "colours");
  text += "\n  " + storageLine(d) + "\n";
  if (version7(d))
    text += "  " + colourLine(d) + "\n";
  text += "  window name " + quoted(d.windowName) + ", " + windowPlace(d) + "\n";
  if (showColormap)
    for (size_t k = 0; k < info.colormap.size(); ++k)
      text += colormapLine(k, info.colormap[k]);
  for (const std::string& note : noteTexts(d.notes))
    text += "  note: " + note + "\n";
  if (d.problem[0] != '\0')
    text += "  cannot show its pixels: " + std::string(d.problem) + "\n";
  return text;
}

std::string failureLine(const std::string& file, Status status) {
  return file + ": " + failureWhat(status) + ": " + statusName(status);
}

std::string failureLine(const std::string& file, Status status, const std::string& problem) {
  const char* plain = statusText(status);
  if (problem.empty() || (plain != nullptr && problem == plain))
    return failureLine(file, status);
  // A header that cannot be shown says so before why.
  const bool header = status == statusBadFormat || status == statusInconsistentHeader;
  return file + ": " + (header ? "cannot show its pixels: " : "") + problem + ": " +
         statusName(status);
}

std::string infoJson(const std::string& file, const XwdInfo& info, bool showColormap) {
  const XwdPictureDescription& d = info.pixels;
  std::string json =
      "{\"file\":" + jsonString(file) + field("format", jsonString(formatName(info.formatCode))) +
      field("formatCode", std::to_string(info.formatCode)) +
      field("width", std::to_string(d.width)) + field("height", std::to_string(d.height)) +
      field("layout", jsonString(layoutName(d))) + field("depth", number(d.depth)) +
      field("bitsPerPixel", number(d.bitsPerPixel));
  if (version7(d)) {
    json +=
        field("byteOrder", jsonString(orderName(d.byteOrder))) +
        field("bitmapUnit", number(d.bitmapUnit)) +
        field("bitmapBitOrder", jsonString(orderName(d.bitmapBitOrder))) +
        field("bitmapPad", number(d.bitmapPad)) + field("bytesPerLine", number(d.bytesPerLine)) +
        field("visualClass", jsonString(className(d.visualClass))) +
        field("redMask", number(d.redMask)) + field("greenMask", number(d.greenMask)) +
        field("blueMask", number(d.blueMask)) + field("bitsPerRgb", number(d.bitsPerRgb)) +
        field("colormapEntries", number(d.colormapEntries)) + field("xoffset", number(d.xoffset));
  } else {
    json += field("displayType", std::to_string(d.displayType)) + field("planes", number(d.depth));
  }
  std::string notes = "[";
  for (const std::string& note : noteTexts(d.notes)) {
    if (notes.size() > 1)
      notes += ',';
    notes += jsonString(note);
  }
  json +=
      field("ncolors", number(colormapCount(d))) + field("windowName", jsonString(d.windowName)) +
      field("windowX", std::to_string(d.windowX)) + field("windowY", std::to_string(d.windowY)) +
      field("windowWidth", number(d.windowWidth)) + field("windowHeight", number(d.windowHeight)) +
      field("windowBorderWidth", number(d.windowBorderWidth));
  if (showColormap) {
    std::string entries = "[";
    for (size_t k = 0; k < info.colormap.size(); ++k) {
      const XwdPictureColorEntry& c = info.colormap[k];
      entries += std::string(k == 0 ? "" : ",") + "{\"index\":" + number(k) +
                 field("pixel", number(c.pixel)) + field("red", number(c.red)) +
                 field("green", number(c.green)) + field("blue", number(c.blue)) +
                 field("flags", number(c.flags)) + "}";
    }
    json += field("colormap", entries + "]");
  }
  if (info.coloursCounted)
    json += field("colours", number(info.colours));
  return json + field("dataSize", number(d.dataSize)) +
         field("compression", jsonString(info.compression)) + field("notes", notes + "]") +
         field("problem", d.problem[0] != '\0' ? jsonString(d.problem) : "null") + "}";
}

std::string failureJson(const std::string& file, Status status, const std::string& reason) {
  return "{\"file\":" + jsonString(file) + ",\"status\":" + std::to_string(status) +
         ",\"error\":" + jsonString(statusName(status)) +
         (reason.empty() ? "" : ",\"reason\":" + jsonString(reason)) + "}";
}

}  // namespace xwdtool

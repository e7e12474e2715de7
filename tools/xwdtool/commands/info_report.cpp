#include "info_report.h"
#include "picture_names.h"

#include <cstdio>
#include <vector>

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
  return std::to_string(count) + " " + (count == 1 ? one : many);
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
         std::to_string(d.bitmapPad) + ", " + plural(d.bytesPerLine, "byte", "bytes") + " per line";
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

std::string infoText(const std::string& file, const XwdInfo& info) {
  const XwdPictureDescription& d = info.pixels;
  std::string text = file + ": " + formatName(info.formatCode) + ", " + std::to_string(d.width) +
                     " x " + std::to_string(d.height) + ", depth " + std::to_string(d.depth) +
                     ", " + plural(d.bitsPerPixel, "bit", "bits") + " per pixel, " +
                     plural(d.dataSize, "byte", "bytes") + " of data, compression " +
                     info.compression + "\n";
  text += "  " + storageLine(d) + "\n";
  if (version7(d))
    text += "  " + colourLine(d) + "\n";
  text += "  window name " + quoted(d.windowName) + "\n";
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

std::string infoJson(const std::string& file, const XwdInfo& info) {
  const XwdPictureDescription& d = info.pixels;
  std::string json =
      "{\"file\":" + jsonString(file) + field("format", jsonString(formatName(info.formatCode))) +
      field("formatCode", std::to_string(info.formatCode)) +
      field("width", std::to_string(d.width)) + field("height", std::to_string(d.height)) +
      field("layout", jsonString(layoutName(d))) + field("depth", number(d.depth)) +
      field("bitsPerPixel", number(d.bitsPerPixel));
  if (version7(d)) {
    json += field("byteOrder", jsonString(orderName(d.byteOrder))) +
            field("bitmapUnit", number(d.bitmapUnit)) +
            field("bitmapBitOrder", jsonString(orderName(d.bitmapBitOrder))) +
            field("bitmapPad", number(d.bitmapPad)) +
            field("bytesPerLine", number(d.bytesPerLine)) +
            field("visualClass", jsonString(className(d.visualClass))) +
            field("redMask", number(d.redMask)) + field("greenMask", number(d.greenMask)) +
            field("blueMask", number(d.blueMask)) + field("bitsPerRgb", number(d.bitsPerRgb)) +
            field("colormapEntries", number(d.colormapEntries));
  } else {
    json += field("displayType", std::to_string(d.displayType)) + field("planes", number(d.depth));
  }
  std::string notes = "[";
  for (const std::string& note : noteTexts(d.notes)) {
    if (notes.size() > 1)
      notes += ',';
    notes += jsonString(note);
  }
  return json + field("ncolors", number(colormapCount(d))) +
         field("windowName", jsonString(d.windowName)) + field("dataSize", number(d.dataSize)) +
         field("compression", jsonString(info.compression)) + field("notes", notes + "]") +
         field("problem", d.problem[0] != '\0' ? jsonString(d.problem) : "null") + "}";
}

std::string failureJson(const std::string& file, Status status, const std::string& reason) {
  return "{\"file\":" + jsonString(file) + ",\"status\":" + std::to_string(status) +
         ",\"error\":" + jsonString(statusName(status)) +
         (reason.empty() ? "" : ",\"reason\":" + jsonString(reason)) + "}";
}

}  // namespace xwdtool

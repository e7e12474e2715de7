// The words `xwdtool info` prints for a file: a few lines, or one JSON object.
#pragma once

#include <string>

#include "picture_names.h"
#include "text_escape.h"
#include "xwd_read.h"

namespace xwdtool {

// "XWD version 7 (133)"
std::string formatName(int32_t formatCode);
// "XWD 7", for the one-line summary.
std::string shortFormatName(int32_t formatCode);
// A first line that sums the file up, then indented lines of detail, each
// ending in a newline:
//   a.xwd: XWD 7, 640 x 480, depth 24, 32 bits per pixel, 1228800 bytes of data
//     ZPixmap, byte order LSBFirst, bitmap unit 32, bit order LSBFirst, pad 32,
//     2560 bytes per line, xoffset 0
//     TrueColor, masks red 0xff0000, green 0xff00, blue 0xff, 0 colormap entries
//     (colormap_entries 256, bits_per_rgb 8)
//     window name "xterm", 640 x 480 at 10, 20, border 1
// (the summary ends in the compression where it is not None, and in the
// count of colours where they were counted), a "colormap N:" line an entry
// with showColormap, a "note:" line for each choice a decode makes, a
// "cannot show its pixels:" line when the header contradicts itself.
std::string infoText(const std::string& file, const XwdInfo& info, bool showColormap = false);
// A failed file: "a.png: not a readable XWD file: bad format (-9)"
std::string failureLine(const std::string& file, Status status);
// The same with the picture library's line for the failure, where it says
// more than the status does.
std::string failureLine(const std::string& file, Status status, const std::string& problem);
// One JSON object on one line, with the report or with the failure.
// "colormap" (an array of entries) only with showColormap, "colours" only
// where they were counted.
std::string infoJson(const std::string& file, const XwdInfo& info, bool showColormap = false);
// reason, when not empty, is the system's: "No such file or directory".
std::string failureJson(const std::string& file, Status status, const std::string& reason = "");

}  // namespace xwdtool

// The words `xwdtool info` prints for a file: one line, or one JSON object.
#pragma once

#include <string>

#include "xwd_decode.h"

namespace xwdtool {

// "XWD version 7 (133)"
std::string formatName(int32_t formatCode);
// "a.xwd: XWD version 7 (133), 640 x 480, 24 bits per pixel, 1228800 bytes of data,
// compression None"
std::string infoLine(const std::string& file, const XwdInfo& info);
// A failed file: "a.png: not a readable XWD file: bad format (-9)"
std::string failureLine(const std::string& file, Status status);
// One JSON object on one line, with the report or with the failure.
std::string infoJson(const std::string& file, const XwdInfo& info);
std::string failureJson(const std::string& file, Status status);
std::string jsonString(const std::string& text);

}  // namespace xwdtool

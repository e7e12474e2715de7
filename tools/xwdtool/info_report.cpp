#include "info_report.h"

#include <cstdio>

#include "status_names.h"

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
    default:
      return "failed";
  }
}

}  // namespace

std::string formatName(int32_t formatCode) {
  const char* name = formatCode == formatX11Dump   ? "XWD version 7"
                     : formatCode == formatX10Dump ? "XWD version 6"
                                                   : "unknown format";
  return std::string(name) + " (" + std::to_string(formatCode) + ")";
}

std::string infoLine(const std::string& file, const XwdInfo& info) {
  return file + ": " + formatName(info.formatCode) + ", " + std::to_string(info.width) + " x " +
         std::to_string(info.height) + ", " + std::to_string(info.bitsPerPixel) +
         " bits per pixel, " + std::to_string(info.dataSize) + " bytes of data, compression " +
         info.compression;
}

std::string failureLine(const std::string& file, Status status) {
  return file + ": " + failureWhat(status) + ": " + statusName(status);
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string infoJson(const std::string& file, const XwdInfo& info) {
  return "{\"file\":" + jsonString(file) +
         ",\"format\":" + jsonString(formatName(info.formatCode)) +
         ",\"formatCode\":" + std::to_string(info.formatCode) +
         ",\"width\":" + std::to_string(info.width) + ",\"height\":" + std::to_string(info.height) +
         ",\"bitsPerPixel\":" + std::to_string(info.bitsPerPixel) +
         ",\"dataSize\":" + std::to_string(info.dataSize) +
         ",\"compression\":" + jsonString(info.compression) + "}";
}

std::string failureJson(const std::string& file, Status status) {
  return "{\"file\":" + jsonString(file) + ",\"status\":" + std::to_string(status) +
         ",\"error\":" + jsonString(statusName(status)) + "}";
}

}  // namespace xwdtool

#include "text_escape.h"

#include <cstdint>

namespace xwdtool {

namespace {

// Bytes of the valid UTF-8 sequence at text[at], or 0 when none starts there
// (overlong forms, surrogates and values past U+10FFFF are not valid).
size_t utf8Length(const std::string& text, size_t at) {
  const auto byte = [&](size_t k) { return k < text.size() ? uint8_t(text[k]) : uint8_t(0); };
  const uint8_t lead = byte(at);
  if (lead < 0x80)
    return 1;
  const auto follows = [&](size_t k, uint8_t low, uint8_t high) {
    return at + k < text.size() && byte(at + k) >= low && byte(at + k) <= high;
  };
  if (lead >= 0xC2 && lead <= 0xDF)
    return follows(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
    const uint8_t high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
    const uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// prefix then the value in `digits` hexadecimal digits: \x1b, \u001b, \udce9.
void appendCode(std::string* out, const char* prefix, unsigned value, int digits) {
  static const char hex[] = "0123456789abcdef";
  *out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    *out += hex[(value >> shift) & 15];
}

std::string escapedText(const std::string& text, bool quoteToo) {
  std::string out;
  for (size_t k = 0; k < text.size();) {
    const uint8_t c = uint8_t(text[k]);
    const size_t length = utf8Length(text, k);
    // U+0080 to U+009F are C2 80 to C2 9F: terminal controls too.
    const bool c1 = length == 2 && c == 0xC2 && uint8_t(text[k + 1]) <= 0x9F;
    if (length == 0 || c < 0x20 || c == 0x7F || c1) {
      for (size_t b = 0; b < (c1 ? 2 : 1); ++b)
        appendCode(&out, "\\x", uint8_t(text[k + b]), 2);
      k += c1 ? 2 : 1;
      continue;
    }
    if (c == '\\' || (quoteToo && c == '"'))
      out += '\\';
    out.append(text, k, length);
    k += length;
  }
  return out;
}

}  // namespace

std::string shownName(const std::string& name) {
  return escapedText(name, false);
}

std::string quotedText(const std::string& text) {
  return "\"" + escapedText(text, true) + "\"";
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t k = 0; k < text.size();) {
    const uint8_t c = uint8_t(text[k]);
    const size_t length = utf8Length(text, k);
    if (length == 0) {
      appendCode(&out, "\\udc", c, 2);
      ++k;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7F) {
      appendCode(&out, "\\u", c, 4);
    } else {
      out.append(text, k, length);
    }
    k += length;
  }
  return out + "\"";
}

}  // namespace xwdtool

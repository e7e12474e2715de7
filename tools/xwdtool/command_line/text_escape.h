// How names and other bytes from outside are shown, so that none can move the
// terminal, break a one-line message or make JSON invalid.
#pragma once

#include <string>

namespace xwdtool {

// For messages: a backslash doubled; control characters (below 0x20, 0x7F,
// and U+0080 to U+009F) and every byte that is not part of valid UTF-8 as
// \xNN, byte by byte; all other text as it is.
std::string shownName(const std::string& name);
// shownName's text in double quotes, quotes escaped by a backslash.
std::string quotedText(const std::string& text);
// A JSON string: quotes and backslashes escaped, control characters below
// 0x20 and 0x7F as \u00NN, valid UTF-8 as it is, and each byte that is not
// part of valid UTF-8 as \udcNN (U+DC00 plus the byte, 0x80 to 0xFF), the
// form Python's "surrogateescape" gives such bytes, so that os.fsencode
// turns the string back into the name's own bytes.
std::string jsonString(const std::string& text);

}  // namespace xwdtool

// An XWD picture is one open file: described once, through a copy of its
// first bytes that every later load of it reads again, so that the header and
// colormap the module reads are the ones the description was made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xwdhost/load_scope.h"
#include "xwdpicture/picture.h"

struct XwdPicture {
  XwdModule module{};
  std::string path;  // its c_str() is the name the module's hkOpen is given
  FileHandle file = XWD_NO_FILE;
  XwdHostFileIdentity identity{};  // when the first bytes were copied
  std::vector<uint8_t> prefix;     // the header, window name and colormap as read
  uint64_t dataOffset = 0;         // where the header says the image data starts
  XwdPictureDescription description{};
  XwdPictureInfo info{};
};

namespace xwdpicture {

// The most of a file's first bytes kept: a header, a window name and the
// largest colormap (65536 entries of 12 bytes) fit; a header_size beyond it
// leaves the rest to be read from the file, where a change is still caught
// by the identity check after the load.
constexpr uint64_t maxPinnedBytes = uint64_t{1} << 20;

// A scope in which hkOpen of picture->path reads the open file with the
// pinned first bytes; ended by endPinnedScope.
Status beginPinnedScope(const XwdPicture& picture, XwdHostLoadScope** scope);

// statusOk when the file is still the one described: same identity and the
// same first bytes; xwdPictureStatusFileChanged, with the line, otherwise.
Status checkUnchanged(const XwdPicture& picture, XwdPictureError* error);

}  // namespace xwdpicture

// Hostile XWD files, one table for every door: small files whose headers
// claim far more than they hold, sizes beyond any limit, fields near 2^32,
// fields outside what X defines, masks no reader can split, and files cut at
// every part of two small valid ones. Each is refused with the library's
// reason, or, where the file is valid however odd, read as the picture it
// was built to show; either way at no memory in proportion to its claim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "race_files.h"

namespace testhostile {

struct HostileFile {
  std::string name;  // the class of fault it stands for
  std::vector<uint8_t> bytes;
  std::string status;  // the status as every door names it: "truncated (-103)"; "": valid
  std::string words;   // what the library's reason must say
  testrace::KnownPicture picture;  // for a valid file: what it shows
  bool valid() const { return status.empty(); }
};

const std::vector<HostileFile>& hostileFiles();

// Two small valid files, each cut at every length by the truncation rows and
// sweeps: a version 7 8-bit PseudoColor ZPixmap with a colormap, and a
// version 6 8-plane ZFormat file with one.
struct SmallFile {
  std::vector<uint8_t> bytes;
  testrace::KnownPicture picture;
};
const SmallFile& smallPaletteV7();
const SmallFile& smallPaletteV6();

// How one of the small files cut to `length` bytes (below its length) is
// refused: the status and the library's reason, from where the cut falls.
struct CutRefusal {
  std::string status;
  std::string words;
};
CutRefusal cutRefusal(const std::vector<uint8_t>& file, size_t length);

}  // namespace testhostile

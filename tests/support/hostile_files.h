// Hostile XWD files, one table for every door: small files whose headers
// claim far more than they hold, sizes beyond any limit, fields near 2^32,
// and files cut inside their header or colormap. Each must be refused with
// the library's reason, and cost no memory in proportion to its claim.
#pragma once

#include <cstdint>
#include <vector>

namespace testhostile {

struct HostileFile {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* status;  // the status as every door names it: "truncated (-103)"
  const char* words;   // what the library's reason must say
};

const std::vector<HostileFile>& hostileFiles();

}  // namespace testhostile

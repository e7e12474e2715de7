// What the host kernel tests share: a directory made at run time and removed
// with all it holds, whole-file reads and writes, and record bytes at offsets.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace hosttest {

using TempDir = testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

// The value at a literal byte offset of a record, however it is aligned.
template <typename T>
T at(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

}  // namespace hosttest

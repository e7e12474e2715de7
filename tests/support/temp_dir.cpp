/*
 * Makes a uniquely named directory, lists and removes it, and moves whole files to and from byte
 * vectors. An empty root_ marks a failed creation, which ok() reports and the destructor heeds.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "xwd-test-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so pattern holds the real path only after
  // success.
  if (mkdtemp(pattern.data()) != nullptr)
    root_ = pattern;
  else
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
}

TempDir::~TempDir() {
  // Passing an error code keeps remove_all from throwing filesystem errors out of a destructor.
  std::error_code ignored;
  if (!root_.empty())
    std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(root_))
    found.push_back(entry.path().filename().string());
  // Directory iteration has no specified order, so sorting makes the list comparable.
  std::sort(found.begin(), found.end());
  return found;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>());
}

}  // namespace testsupport

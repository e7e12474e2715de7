// Scratch space for a test: a directory made at run time under the system's
// temporary folder and removed with all it holds, and whole-file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !root_.empty(); }
  // The path of `name` inside the directory.
  std::string file(const std::string& name) const { return root_ + "/" + name; }
  std::string path(const std::string& name) const { return file(name); }
  std::vector<std::string> names() const;  // sorted

 private:
  std::string root_;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

}  // namespace testsupport

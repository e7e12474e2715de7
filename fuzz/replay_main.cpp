// Runs each file named, or each file in each folder named, once through the
// fuzz target, so that ctest replays the corpus and the regression cases
// under any compiler. A failing case aborts, naming the file first.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool runFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  std::fprintf(stderr, "%s\n", path.c_str());
  // A copy of exactly the file's size, so that reading past it shows.
  std::vector<uint8_t> exact(bytes);
  LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t cases = 0;
  for (int k = 1; k < argc; ++k) {
    std::filesystem::path path(argv[k]);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path))
        // Dot files keep empty folders in git; README files say what a case broke.
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.' &&
            entry.path().filename().string().rfind("README", 0) != 0)
          files.push_back(entry.path());
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(path);
    }
    for (const auto& file : files) {
      if (!runFile(file))
        return 1;
      ++cases;
    }
  }
  std::printf("%zu case(s) replayed\n", cases);
  return cases ? 0 : 1;
}

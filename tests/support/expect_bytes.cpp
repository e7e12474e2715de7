/*
 * Compares byte strings, or lists of rows, and on a mismatch builds a message around the first
 * difference. Equal input returns at once, so the search for the difference runs only for a
 * failing check. The row form finds the first differing row and then describes it just as the
 * single form does.
 */
#include "expect_bytes.h"

#include <algorithm>
#include <string>

#include "dump_bytes.h"

namespace testsupport {

namespace {

// Where two byte strings part, or the shorter one's length.
size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Passing both ends makes the search stop at the shorter string, so when one is a prefix of the
  // other the result is the shorter length.
  const auto [at, unused] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return size_t(at - a.begin());
}

// Up to 32 bytes from a little before `from`, marked where they are cut.
std::string around(const std::vector<uint8_t>& bytes, size_t from) {
  if (bytes.empty())
    return "(no bytes)";
  // For a difference at 100 this shows bytes 92 up to at most 124. The position never exceeds
  // either length, so the range is valid; a string that ends right there shows its last 8 bytes.
  const size_t start = from > 8 ? from - 8 : 0;
  const size_t end = std::min(bytes.size(), start + 32);
  const std::string shown = testdump::hex({bytes.begin() + long(start), bytes.begin() + long(end)});
  return (start > 0 ? "... " : "") + shown + (end < bytes.size() ? " ..." : "");
}

std::string whereTheyPart(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& want) {
  const size_t at = firstDifference(actual, want);
  return " at byte " + std::to_string(at) + " (it has " + std::to_string(actual.size()) +
         " bytes, want " + std::to_string(want.size()) + ")\n  have " + around(actual, at) +
         "\n  want " + around(want, at);
}

}  // namespace

testing::AssertionResult bytesAre(const char* actualText, const char* wantText,
                                  const std::vector<uint8_t>& actual,
                                  const std::vector<uint8_t>& want) {
  if (actual == want)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << actualText << " differs from " << wantText << whereTheyPart(actual, want);
}

testing::AssertionResult bytesAre(const char* actualText, const char* wantText,
                                  const std::vector<std::vector<uint8_t>>& actual,
                                  const std::vector<std::vector<uint8_t>>& want) {
  if (actual == want)
    return testing::AssertionSuccess();
  // After this loop, row is the first differing row or the length of the shorter list.
  size_t row = 0;
  while (row < actual.size() && row < want.size() && actual[row] == want[row])
    ++row;
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << actualText << " differs from " << wantText;
  // All the rows both lists have are equal here, so only the counts can differ, and there is no
  // row pair to show.
  if (row == actual.size() || row == want.size())
    return failure << ": " << actual.size() << " rows, want " << want.size();
  return failure << " in row " << row << whereTheyPart(actual[row], want[row]);
}

}  // namespace testsupport

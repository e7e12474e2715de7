// A path renamed over or rewritten in place while the picture library reads
// it again and again: every read gives one of the candidates' known pictures
// exactly or a refusal with its reason, never a byte from outside the
// module's rows (which the sanitizer build would show), and no other picture
// but where race_files.h says a rewrite in place can give one.
// The counts are printed, not asserted: how the reads fall depends on the
// machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "case_names.h"
#include "module_under_test.h"
#include "race_files.h"
#include "temp_dir.h"
#include "xwdpicture/picture.h"

namespace {

using testrace::RaceWay;

struct RowsCollected {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool outOfOrder = false;
};

Status startRows(void* context, uint32_t width, uint32_t height) {
  auto* rows = static_cast<RowsCollected*>(context);
  rows->width = width;
  rows->height = height;
  rows->rgb.assign(size_t(width) * height * 3, 0);
  return statusOk;
}

Status takeRow(void* context, uint32_t rowIndex, const uint8_t* rgb) {
  auto* rows = static_cast<RowsCollected*>(context);
  if (rowIndex >= rows->height) {
    rows->outOfOrder = true;
    return statusBadFormat;
  }
  const size_t bytes = size_t(rows->width) * 3;
  std::copy(rgb, rgb + bytes, rows->rgb.begin() + long(rowIndex * bytes));
  return statusOk;
}

std::string reasonOf(Status status, const XwdPictureError& error) {
  char text[64];
  xwdPictureStatusText(status, text, sizeof text);
  return std::string(error.message) + ": " + text;
}

struct RaceCase {
  const char* name;
  RaceWay way;
  bool byRows;  // xwdPictureLoadRgbRows in place of xwdPictureLoadRgb
};
using testsupport::PrintTo;

class PictureRace : public testing::TestWithParam<RaceCase> {};

TEST_P(PictureRace, GivesAKnownPictureOrARefusal) {
  const RaceCase c = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir.path("raced.xwd");
  testrace::PathRacer racer(path, c.way);
  testrace::RaceCounts counts;
  const int64_t start = testrace::nowNanoseconds();
  for (uint64_t reads = 0; testrace::raceGoesOn(start, 2.0, reads, 200000); ++reads) {
    XwdPictureError error{};
    XwdPicture* picture = nullptr;
    Status status = xwdPictureOpen(&testmodule::module(), path.c_str(), &picture, &error);
    if (status != statusOk) {
      ASSERT_EQ(picture, nullptr);
      ASSERT_STRNE(error.message, "") << "refused without a reason: status " << status;
      counts.refused(reasonOf(status, error));
      continue;
    }
    const XwdPictureDescription* description = nullptr;
    ASSERT_EQ(xwdPictureGetDescription(picture, &description), statusOk);
    RowsCollected rows;
    if (c.byRows) {
      status = xwdPictureLoadRgbRows(picture, nullptr, startRows, takeRow, &rows, nullptr, &error);
    } else {
      // Checked first, so that nothing is allocated for a size the file cannot hold.
      status = xwdPictureCheck(picture, nullptr, &error);
      if (status == statusOk) {
        rows.width = description->width;
        rows.height = description->height;
        rows.rgb.assign(size_t(rows.width) * rows.height * 3, 0);
        status = xwdPictureLoadRgb(picture, nullptr, rows.rgb.data(), uint64_t(rows.width) * 3,
                                   nullptr, &error);
      }
    }
    xwdPictureClose(picture);
    ASSERT_FALSE(rows.outOfOrder);
    if (status != statusOk) {
      ASSERT_STRNE(error.message, "") << "refused without a reason: status " << status;
      counts.refused(reasonOf(status, error));
      continue;
    }
    const int which =
        testrace::matchingCandidate(rows.width, rows.height, rows.rgb.data(), rows.width * 3);
    if (which < 0 && testrace::mixedPictureAllowed(c.way)) {
      ++counts.mixed;
      continue;
    }
    ASSERT_GE(which, 0) << "a picture of " << rows.width << " x " << rows.height
                        << " that no candidate shows, after " << counts.pictures << " pictures";
    ++counts.pictures;
    ++counts.perCandidate[size_t(which)];
  }
  const uint64_t written = racer.stop();
  std::printf("[ race ] %s, %s: %s\n", testrace::raceWayName(c.way),
              c.byRows ? "xwdPictureLoadRgbRows" : "xwdPictureLoadRgb",
              counts.summary(written).c_str());
}

const RaceCase raceCases[] = {
    {"RenamedWhole", RaceWay::rename, false},
    {"RenamedByRows", RaceWay::rename, true},
    {"RewrittenInPlaceWhole", RaceWay::rewriteKeep, false},
    {"RewrittenInPlaceByRows", RaceWay::rewriteKeep, true},
    {"TruncatedAndRewrittenWhole", RaceWay::rewriteTruncate, false},
    {"TruncatedAndRewrittenByRows", RaceWay::rewriteTruncate, true},
};
INSTANTIATE_TEST_SUITE_P(Ways, PictureRace, testing::ValuesIn(raceCases), testsupport::CaseName());

// Each candidate alone gives the picture it was built to show: the races
// above prove nothing if a candidate could never match.
TEST(PictureRace, EveryCandidateShowsItsKnownPicture) {
  testsupport::TempDir dir;
  for (const testrace::Candidate& candidate : testrace::candidates()) {
    const std::string path = dir.path(std::string(candidate.name) + ".xwd");
    testsupport::writeFile(path, candidate.bytes);
    XwdPictureError error{};
    XwdPicture* picture = nullptr;
    ASSERT_EQ(xwdPictureOpen(&testmodule::module(), path.c_str(), &picture, &error), statusOk)
        << candidate.name << ": " << error.message;
    const XwdPictureDescription* description = nullptr;
    ASSERT_EQ(xwdPictureGetDescription(picture, &description), statusOk);
    std::vector<uint8_t> rgb(size_t(description->width) * description->height * 3);
    const Status status =
        xwdPictureLoadRgb(picture, nullptr, rgb.data(), description->width * 3, nullptr, &error);
    const uint32_t width = description->width, height = description->height;
    xwdPictureClose(picture);
    ASSERT_EQ(status, statusOk) << candidate.name << ": " << error.message;
    EXPECT_EQ(testrace::matchingCandidate(width, height, rgb.data(), width * 3),
              &candidate - testrace::candidates().data())
        << candidate.name;
  }
}

}  // namespace

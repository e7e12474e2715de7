// The loader reading a path, through gdk_pixbuf_new_from_file, while it is
// renamed over or rewritten in place: each read gives one of the candidates'
// known pictures exactly (but where race_files.h says a rewrite in place can
// give another), or no pixbuf and a GError that says why. The
// counts are printed, not asserted.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "case_names.h"
#include "pixbuf_setup.h"
#include "race_files.h"

namespace pixbuftest {

namespace {

using testrace::RaceWay;
using testsupport::PrintTo;

struct RaceCase {
  const char* name;
  RaceWay way;
};

class PixbufRace : public PixbufTest, public testing::WithParamInterface<RaceCase> {};

TEST_P(PixbufRace, GivesAKnownPictureOrAnError) {
  const RaceCase& c = GetParam();
  const std::string path = scratch_.file("raced.xwd");
  testrace::PathRacer racer(path, c.way);
  testrace::RaceCounts counts;
  const int64_t start = testrace::nowNanoseconds();
  for (uint64_t reads = 0; testrace::raceGoesOn(start, 2.5, reads, 50000); ++reads) {
    const PixbufRead read = readWithPixbuf(path);
    if (!read.error.empty()) {
      ASSERT_TRUE(read.image.rgb.empty()) << read.error;
      counts.refused(read.error);
      continue;
    }
    ASSERT_FALSE(read.hasAlpha);
    const RgbImage& image = read.image;
    const int which =
        testrace::matchingCandidate(image.width, image.height, image.rgb.data(), image.width * 3);
    if (which < 0 && testrace::mixedPictureAllowed(c.way)) {
      ++counts.mixed;
      continue;
    }
    ASSERT_GE(which, 0) << "a picture of " << image.width << " x " << image.height
                        << " that no candidate shows";
    ++counts.pictures;
    ++counts.perCandidate[size_t(which)];
  }
  const uint64_t written = racer.stop();
  std::printf("[ race ] gdk_pixbuf_new_from_file, %s: %s\n", testrace::raceWayName(c.way),
              counts.summary(written).c_str());
}

const RaceCase raceCases[] = {
    {"Renamed", RaceWay::rename},
    {"RewrittenInPlace", RaceWay::rewriteKeep},
    {"TruncatedAndRewritten", RaceWay::rewriteTruncate},
};
INSTANTIATE_TEST_SUITE_P(Ways, PixbufRace, testing::ValuesIn(raceCases), testsupport::CaseName());

}  // namespace

}  // namespace pixbuftest

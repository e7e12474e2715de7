// The tool converting a path that is renamed over or rewritten in place
// while it runs: each run writes one of the candidates' known pictures
// exactly (but where race_files.h says a rewrite in place can give another),
// or fails naming the file and the reason and leaves no output.
// The counts are printed, not asserted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "case_names.h"
#include "png_io.h"
#include "pnm_io.h"
#include "race_files.h"
#include "tool_runner.h"

namespace {

using testrace::RaceWay;
using testsupport::PrintTo;

struct RaceCase {
  const char* name;
  RaceWay way;
  const char* output;  // the output's name, whose extension picks the kind
};

class ToolRace : public testing::TestWithParam<RaceCase> {};

TEST_P(ToolRace, WritesAKnownPictureOrFailsWithAReason) {
  const RaceCase& c = GetParam();
  tooltest::ScratchDir dir;
  const std::string path = dir.path("raced.xwd"), out = dir.path(c.output);
  testrace::PathRacer racer(path, c.way);
  testrace::RaceCounts counts;
  const bool png = std::string(c.output).ends_with(".png");
  const int64_t start = testrace::nowNanoseconds();
  for (uint64_t reads = 0; testrace::raceGoesOn(start, 2.5, reads, 2000); ++reads) {
    unlink(out.c_str());
    const tooltest::ToolRun run = tooltest::runTool({"convert", "-q", path, out});
    ASSERT_EQ(run.signal, 0) << run.err;
    ASSERT_FALSE(run.timedOut);
    if (run.exitCode != 0) {
      ASSERT_EQ(run.exitCode, 1) << run.err;
      const std::string named = "xwdtool: " + path + ": ";
      ASSERT_EQ(run.err.rfind(named, 0), 0u) << run.err;
      ASSERT_GT(run.err.size(), named.size() + 1) << "no reason: " << run.err;
      ASSERT_NE(access(out.c_str(), F_OK), 0) << "a failed run left " << out;
      counts.refused(run.err.substr(named.size(), run.err.size() - named.size() - 1));
      continue;
    }
    xwdpicture::RgbImage image;
    const Status read = png ? xwdtool::readPng(out.c_str(), &image, nullptr)
                            : xwdtool::readPnm(out.c_str(), &image, nullptr);
    ASSERT_EQ(read, statusOk) << "the output of a run that succeeded";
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
  std::printf("[ race ] xwdtool convert to %s, %s: %s\n", png ? "PNG" : "PPM",
              testrace::raceWayName(c.way), counts.summary(written).c_str());
}

const RaceCase raceCases[] = {
    {"RenamedToPng", RaceWay::rename, "out.png"},
    {"RenamedToPpm", RaceWay::rename, "out.ppm"},
    {"RewrittenInPlaceToPng", RaceWay::rewriteKeep, "out.png"},
    {"RewrittenInPlaceToPpm", RaceWay::rewriteKeep, "out.ppm"},
    {"TruncatedAndRewrittenToPng", RaceWay::rewriteTruncate, "out.png"},
    {"TruncatedAndRewrittenToPpm", RaceWay::rewriteTruncate, "out.ppm"},
};
INSTANTIATE_TEST_SUITE_P(Ways, ToolRace, testing::ValuesIn(raceCases), testsupport::CaseName());

}  // namespace

// Statuses by name, as the tool prints them and as every test's failures show
// them: the module's codes, the 0 a version 6 load may end with, the host
// library's codes the tool shares, the tool's own, and any other number.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "expect_status.h"
#include "status_names.h"

namespace {

TEST(StatusNames, NameEachFamilyOfCodesAndNumberTheRest) {
  const struct {
    int32_t status;
    const char* name;
  } cases[] = {
      {statusOk, "ok (1)"},
      {0, "no image data (0)"},
      {statusBadFormat, "bad format (-9)"},
      {statusBadBitsPerPixel, "bad bits per pixel (-27)"},
      {xwdHostStatusTruncated, "truncated (-103)"},
      {xwdHostStatusInconsistentHeader, "inconsistent header (-105)"},
      {xwdtool::statusImageTooLarge, "image too large (-101)"},
      {xwdtool::statusSystemError, "system error (-107)"},
      {-42, "status -42 (-42)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xwdtool::statusName(c.status), c.name);
}

TEST(ExpectStatus, AFailureNamesWhatCameAndWhatWasWanted) {
  EXPECT_NONFATAL_FAILURE(EXPECT_STATUS(statusBadFormat, statusOk),
                          "statusBadFormat is bad format (-9), want ok (1)");
  EXPECT_NONFATAL_FAILURE(EXPECT_STATUS_NE(statusOk, statusOk),
                          "statusOk is ok (1), want anything else");
  // A VRAX_Load result is as wide as a pointer.
  EXPECT_NONFATAL_FAILURE(EXPECT_STATUS(int64_t{1} << 40, statusOk),
                          "is status 1099511627776, want ok (1)");
  EXPECT_STATUS(statusReadFailed, statusReadFailed);
}

}  // namespace

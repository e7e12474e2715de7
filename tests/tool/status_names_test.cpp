// Statuses by name, as the tool prints them and as every test's failures show
// them: the module's codes, the 0 a version 6 load may end with, the host
// library's codes the tool shares, the tool's own, and any other number.
#include <gtest/gtest.h>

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
      {xwdPictureStatusTruncated, "truncated (-103)"},
      {xwdPictureStatusInconsistentHeader, "inconsistent header (-105)"},
      {xwdpicture::statusImageTooLarge, "image too large (-101)"},
      {xwdpicture::statusSystemError, "system error (-107)"},
      {-42, "status -42 (-42)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xwdpicture::statusName(c.status), c.name);
}

}  // namespace

// Two small valid files cut at every length through the C interface, in the
// process: each prefix is refused by the open, or by the check and the load
// alike, in the words its cut calls for; the whole file reads as its picture.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "hostile_files.h"
#include "module_under_test.h"
#include "xwdpicture/picture.h"

namespace {

std::string statusText(Status status) {
  char text[64];
  xwdPictureStatusText(status, text, sizeof text);
  return text;
}

TEST(TruncationSweep, EveryPrefixIsRefusedWithItsReasonAndTheWholeFileReads) {
  const struct {
    const char* what;
    const testhostile::SmallFile& file;
  } files[] = {{"version 7, 8 bits with colormap", testhostile::smallPaletteV7()},
               {"version 6 with colormap", testhostile::smallPaletteV6()}};
  hosttest::TempDir dir;
  const std::string path = dir.file("cut.xwd");
  for (const auto& f : files) {
    const std::vector<uint8_t>& whole = f.file.bytes;
    for (size_t length = 0; length <= whole.size(); ++length) {
      SCOPED_TRACE(std::string(f.what) + ", " + std::to_string(length) + " bytes of " +
                   std::to_string(whole.size()));
      hosttest::writeFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
      XwdPicture* picture = nullptr;
      XwdPictureError error{};
      Status status = xwdPictureOpen(&testmodule::module(), path.c_str(), &picture, &error);
      std::vector<uint8_t> rgb(size_t(f.file.picture.width) * f.file.picture.height * 3, 0xEE);
      if (status == statusOk) {
        status = xwdPictureCheck(picture, nullptr, &error);
        XwdPictureError loadError{};
        const Status loaded = xwdPictureLoadRgb(
            picture, nullptr, rgb.data(), uint64_t(f.file.picture.width) * 3, nullptr, &loadError);
        EXPECT_EQ(loaded, status) << loadError.message;
        EXPECT_STREQ(loadError.message, error.message);
      }
      xwdPictureClose(picture);
      if (length == whole.size()) {
        ASSERT_EQ(status, statusOk) << error.message;
        EXPECT_TRUE(rgb == f.file.picture.rgb) << "the whole file is not its picture";
        continue;
      }
      const testhostile::CutRefusal expected = testhostile::cutRefusal(whole, length);
      EXPECT_EQ(statusText(status), expected.status) << error.message;
      EXPECT_EQ(std::string(error.message).find(expected.words), 0u)
          << error.message << "; expected " << expected.words;
    }
  }
}

}  // namespace

// The picture library's headers compiled as strict C11 and used from C.
#include <string>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "module_under_test.h"
#include "pixel_description_c.h"
#include "x_image_writer.h"

TEST(PixelDescriptionFromC, DescribesAndConverts) {
  ximage::Image image;
  image.depth = 16;
  image.bitsPerPixel = 16;
  image.byteOrder = ximage::lsbFirst;
  image.width = 2;
  image.visualClass = 4;
  image.redMask = 0xF800;
  image.greenMask = 0x7E0;
  image.blueMask = 0x1F;
  image.nameBytes = std::string("c\0", 2);
  image.pixels = {0xF800, 0x07E0};
  hosttest::TempDir dir;
  const std::string path = dir.file("c.xwd");
  hosttest::writeFile(path, ximage::x11File(image));
  EXPECT_EQ(xwdPixelDescriptionCFailures(path.c_str()), 0);
  EXPECT_EQ(xwdPictureCFailures(&testmodule::module(), path.c_str()), 0);
}

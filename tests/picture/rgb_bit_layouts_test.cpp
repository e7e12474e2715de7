// 1-bit data (XYBitmap rows, 1-bit ZPixmap rows, XYPixmap planes) stored as
// X stores it, in units of bitmap_unit bits in byte_order with the pixels of a
// unit in bitmap_bit_order, for all four order pairs, every unit and pad and
// widths that end inside a byte, a unit and a pad; decoded through the module
// and the host library and compared with the pixels put in.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect_status.h"
#include "rgb_decode_support.h"
#include "x_image_writer.h"

namespace {

using rgbtest::Masks;
using rgbtest::Rgb;

uint32_t roundUp(uint32_t value, uint32_t step) {
  return (value + step - 1) / step * step;
}

std::string orders(uint32_t byteOrder, uint32_t bitOrder) {
  return std::string(byteOrder ? "MSBFirst" : "LSBFirst") + " bytes, " +
         (bitOrder ? "MSBFirst" : "LSBFirst") + " bits";
}

const uint32_t widths[] = {1, 7, 9, 16, 17, 31, 33, 45, 64, 90};

// Without colormap a 1 is black and a 0 white, as xwud shows a bitmap.
TEST(RgbBitLayouts, OneBitRowsInEveryOrderUnitAndPad) {
  for (uint32_t format : {ximage::xyBitmap, ximage::zPixmap}) {
    for (uint32_t byteOrder : {0u, 1u}) {
      for (uint32_t bitOrder : {0u, 1u}) {
        for (uint32_t unit : {8u, 16u, 32u}) {
          for (uint32_t pad : {8u, 16u, 32u}) {
            for (uint32_t width : widths) {
              SCOPED_TRACE((format == ximage::xyBitmap ? "XYBitmap, " : "1-bit ZPixmap, ") +
                           orders(byteOrder, bitOrder) + ", unit " + std::to_string(unit) +
                           ", pad " + std::to_string(pad) + ", width " + std::to_string(width));
              ximage::Image image;
              image.format = format;
              image.depth = 1;
              image.bitsPerPixel = 1;
              image.width = width;
              image.height = 2;
              image.byteOrder = byteOrder;
              image.bitOrder = bitOrder;
              image.bitmapUnit = unit;
              image.bitmapPad = pad;
              image.visualClass = 0;
              image.pixels = rgbtest::randomPixels(2 * width, 1, width + unit + pad);
              const rgbtest::Decoded got = rgbtest::decode(ximage::x11File(image));
              EXPECT_STATUS(got.describe, statusOk);

              // The module cannot turn the units of an MSBFirst XYBitmap whose
              // unit is two bytes and pad four: its refusal, said beforehand.
              if (format == ximage::xyBitmap && byteOrder == 1 && unit == 16 && pad == 32) {
                EXPECT_NE(got.problem.find("bitmap_unit 16 and bitmap_pad 32"), std::string::npos)
                    << got.problem;
                EXPECT_STATUS(got.problemStatus, statusBadFormat);
                EXPECT_STATUS_NE(got.load, statusOk);
                EXPECT_EQ(got.rows, 0u);
                continue;
              }
              // Where the orders differ a unit's bytes must be found again,
              // which needs the row to be whole units.
              const uint32_t line = roundUp(width, pad) / 8;
              if (byteOrder != bitOrder && unit > 8 && roundUp(width, unit) / 8 > line) {
                EXPECT_NE(got.problem.find("bytes_per_line " + std::to_string(line)),
                          std::string::npos)
                    << got.problem;
                EXPECT_NE(got.problem.find(std::to_string(unit) + "-bit units"), std::string::npos)
                    << got.problem;
                EXPECT_STATUS(got.load, xwdPictureStatusInconsistentHeader);
                continue;
              }
              EXPECT_EQ(got.problem, "");
              EXPECT_STATUS(got.load, statusOk);
              std::vector<Rgb> expected;
              for (uint32_t v : image.pixels)
                expected.push_back(v ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
              std::string what;
              EXPECT_EQ(rgbtest::firstDifference(got.rgb, expected, &what), -1) << what;
            }
          }
        }
      }
    }
  }
}

// Channels of at most 8 bits that together see every bit of a depth: one
// split up to 24 bits, the low and the high 24 bits above.
std::vector<Masks> exactSplits(uint32_t depth) {
  if (depth > 24) {
    const uint32_t high = depth - 24;
    return {{0xFF0000, 0xFF00, 0xFF}, {0xFF0000u << high, 0xFF00u << high, 0xFFu << high}};
  }
  const uint32_t blue = depth / 3, green = (depth - blue) / 2, red = depth - blue - green;
  return {{((1u << red) - 1) << (blue + green), ((1u << green) - 1) << blue, (1u << blue) - 1}};
}

// Planes from the most significant down, each a row of bytes_per_line (X's
// padding to bitmap_pad, or longer); up to 8 planes read as grey levels (one
// plane as a bitmap), deeper ones through masks that see every bit.
TEST(RgbBitLayouts, XYPixmapOfOneTo32Planes) {
  struct Shape {
    uint32_t width, pad;
    uint32_t bytesPerLine = 0;  // 0: padded to pad
  };
  const Shape shapes[] = {{5, 32},  {37, 32},  {64, 8},      {32, 16},
                          {100, 8}, {100, 16}, {37, 32, 12}, {5, 8, 3}};
  for (uint32_t depth = 1; depth <= 32; ++depth) {
    for (uint32_t byteOrder : {0u, 1u}) {
      for (uint32_t bitOrder : {0u, 1u}) {
        for (uint32_t unit : {8u, 16u, 32u}) {
          for (const Shape& shape : shapes) {
            const std::vector<Masks> splits =
                depth <= 8 ? std::vector<Masks>{{0, 0, 0}} : exactSplits(depth);
            for (const Masks& masks : splits) {
              SCOPED_TRACE("depth " + std::to_string(depth) + ", " + orders(byteOrder, bitOrder) +
                           ", unit " + std::to_string(unit) + ", width " +
                           std::to_string(shape.width) + ", pad " + std::to_string(shape.pad) +
                           ", bytes_per_line " + std::to_string(shape.bytesPerLine));
              ximage::Image image;
              image.format = ximage::xyPixmap;
              image.depth = depth;
              image.bitsPerPixel = 1;
              image.width = shape.width;
              image.height = 3;
              image.byteOrder = byteOrder;
              image.bitOrder = bitOrder;
              image.bitmapUnit = unit;
              image.bitmapPad = shape.pad;
              image.bytesPerLine = shape.bytesPerLine;
              // 1-bit units whose bytes lie the other way round must fit the row.
              if (byteOrder != bitOrder && unit > 8 && ximage::lineBytes(image) % (unit / 8) != 0)
                continue;
              image.visualClass = depth <= 8 ? 0 : 4;
              image.redMask = masks.red;
              image.greenMask = masks.green;
              image.blueMask = masks.blue;
              image.pixels = rgbtest::randomPixels(3 * shape.width, depth, depth + unit);
              std::vector<Rgb> expected;
              for (uint32_t v : image.pixels) {
                if (depth == 1) {
                  expected.push_back(v ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
                } else if (depth <= 8) {
                  const uint8_t grey = rgbtest::spread(v, depth);
                  expected.push_back({grey, grey, grey});
                } else {
                  expected.push_back(rgbtest::linear(v, masks));
                }
              }
              const rgbtest::Decoded got = rgbtest::decode(ximage::x11File(image));
              EXPECT_STATUS(got.describe, statusOk);
              EXPECT_EQ(got.problem, "");
              EXPECT_STATUS(got.load, statusOk);
              std::string what;
              EXPECT_EQ(rgbtest::firstDifference(got.rgb, expected, &what), -1) << what;
            }
          }
        }
      }
    }
  }
}

}  // namespace

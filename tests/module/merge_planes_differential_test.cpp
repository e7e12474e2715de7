// The fast merge against the bit-by-bit one on random planes of every shape:
// every plane count up to past 255 (only its low 8 bits count), plane lengths
// from one byte up, and out lengths from 0 to past the merged size, so that out
// fills mid-pixel, mid-chunk, exactly, or runs past the planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "expect_status.h"
#include "merge_planes.h"
#include "merge_planes_plain.h"

namespace {

struct Shape {
  uint32_t planeCount;
  int32_t planeLength;
  int32_t outLength;
};

// Plane buffers are exactly planeLength bytes each, so a read past a plane is
// caught by the sanitizer build; out carries guard bytes on both sides.
void expectSameMerge(std::mt19937& random, const Shape& shape) {
  const uint32_t n = shape.planeCount & 0xFF;
  std::vector<std::vector<uint8_t>> planeRows(std::max<uint32_t>(n, 1));
  std::vector<const uint8_t*> planes;
  for (auto& row : planeRows) {
    row.resize(size_t(shape.planeLength));
    for (auto& byte : row)
      byte = uint8_t(random());
    planes.push_back(row.data());
  }
  const size_t guard = 8;
  std::vector<uint8_t> fast(size_t(shape.outLength) + 2 * guard, 0xA5);
  std::vector<uint8_t> plain = fast;
  ASSERT_STATUS(xwd::mergePlanes(shape.planeCount, fast.data() + guard, shape.outLength,
                                 planes.data(), shape.planeLength),
                statusOk);
  ASSERT_STATUS(xwd::mergePlanesPlain(shape.planeCount, plain.data() + guard, shape.outLength,
                                      planes.data(), shape.planeLength),
                statusOk);
  if (fast != plain) {
    size_t first = 0;
    while (fast[first] == plain[first])
      ++first;
    FAIL() << "plane count " << shape.planeCount << ", plane length " << shape.planeLength
           << ", out length " << shape.outLength << ": first difference at out byte "
           << int64_t(first) - int64_t(guard) << " (fast " << int(fast[first]) << ", plain "
           << int(plain[first]) << ")";
  }
}

TEST(MergePlanesDifferential, AgreesWithThePlainMergeOnEveryShape) {
  std::mt19937 random(20260807);
  for (uint32_t count = 0; count <= 300; ++count) {
    const int32_t n = int32_t(count & 0xFF);
    std::vector<int32_t> lengths = {1, 2, 3, 9};
    for (int k = 0; k < 3; ++k)
      lengths.push_back(1 + int32_t(random() % 70));
    for (int32_t planeLength : lengths) {
      const int32_t full = n * planeLength;
      std::vector<int32_t> outLengths = {0, 1, full, full + 1, full + 13};
      if (full > 1)
        outLengths.push_back(full - 1);
      if (n > 1)
        outLengths.push_back(full - n + 1);  // the last chunk cut after one byte
      for (int k = 0; k < 3; ++k)
        outLengths.push_back(int32_t(random() % uint32_t(full + 20)));
      for (int32_t outLength : outLengths) {
        if (outLength < 0)
          continue;
        expectSameMerge(random, {count, planeLength, outLength});
        if (HasFatalFailure() || HasFailure())
          return;
      }
    }
  }
}

TEST(MergePlanesDifferential, RefusesMissingBuffersLikeThePlainMerge) {
  uint8_t plane[4] = {0xFF, 0x0F, 0xF0, 0x55};
  const uint8_t* planes[] = {plane, plane, plane};
  for (uint32_t count : {0u, 1u, 3u, 8u}) {
    for (int32_t outLength : {0, 4}) {
      uint8_t out[4] = {0xCD, 0xCD, 0xCD, 0xCD};
      EXPECT_STATUS(xwd::mergePlanes(count, nullptr, outLength, planes, 4), statusNullArgument);
      EXPECT_STATUS(xwd::mergePlanes(count, out, outLength, nullptr, 4), statusNullArgument);
      EXPECT_STATUS(xwd::mergePlanesPlain(count, out, outLength, nullptr, 4), statusNullArgument);
      for (uint8_t byte : out)
        EXPECT_EQ(byte, 0xCD) << "count " << count;
    }
  }
}

}  // namespace

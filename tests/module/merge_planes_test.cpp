// The plain bit-by-bit merge and the one the readers call must agree on every
// edge of the merge: stopping when out is full, planes running out first, the
// plane count's low 8 bits, and null buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_status.h"
#include "merge_planes.h"
#include "merge_planes_plain.h"

namespace {

using testsupport::PrintTo;

using MergeFunction = Status (*)(uint32_t, uint8_t*, int32_t, const uint8_t* const*, int32_t);

struct MergeCase {
  const char* name;
  uint32_t planeCount;
  std::vector<std::vector<uint8_t>> planes;
  int32_t outLength;
  std::string want;  // hex of out after the merge
};
const MergeCase mergeCases[] = {
    // Two-bit pixels 3, 2, 1, 0... then zero pixels.
    {"A0C0IntoTwoBytes", 2, {{0xA0}, {0xC0}}, 2, "E4 00"},
    // Stops when the byte is full, after the fourth pixel.
    {"A0C0IntoOneByte", 2, {{0xA0}, {0xC0}}, 1, "E4"},
    {"OnePlaneCopies", 1, {{0xA5, 0x0F}}, 2, "A5 0F"},
    // Pixels 101: five whole pixels and the top bit of the sixth.
    {"ThreePlanesStopMidPixel", 3, {{0xFF}, {0x00}, {0xFF}}, 2, "B6 DB"},
    {"PlanesRunOutFirst", 1, {{0xFF}}, 4, "FF 00 00 00"},
    // Each source position is one output byte, planes[7] in bit 7.
    {"EightPlanes",
     8,
     {{0x80}, {0x00}, {0x00}, {0x00}, {0x00}, {0x00}, {0x00}, {0x40}},
     2,
     "01 80"},
    {"EightPlanesAllBits",
     8,
     {{0x01}, {0x02}, {0x04}, {0x08}, {0x10}, {0x20}, {0x40}, {0x80}},
     8,
     "80 40 20 10 08 04 02 01"},
    {"NoPlanes", 0, {{0xFF}}, 3, "00 00 00"},
    // Only the low 8 bits of the count are taken: 256 is no plane at all.
    {"CountOf256IsNone", 256, {{0xFF}}, 2, "00 00"},
    // 257 is one plane.
    {"CountOf257IsOne", 257, {{0xC3}}, 1, "C3"},
    {"OutLengthZero", 2, {{0xFF}, {0xFF}}, 0, ""},
};

// One case through one of the two merges, named "mergePlanes_A0C0IntoOneByte".
struct MergeRun {
  std::string name;
  MergeFunction merge;
  MergeCase c;
};

class MergePlanesTest : public testing::TestWithParam<MergeRun> {};

TEST_P(MergePlanesTest, FillsOutAsTheCaseSays) {
  const auto& [label, merge, c] = GetParam();
  std::vector<const uint8_t*> planes;
  for (const auto& plane : c.planes)
    planes.push_back(plane.data());
  std::vector<uint8_t> out(size_t(c.outLength) + 1, 0xCD);  // one guard byte
  int32_t planeLength = int32_t(c.planes.front().size());
  ASSERT_STATUS(merge(c.planeCount, out.data(), c.outLength, planes.data(), planeLength), statusOk);
  EXPECT_EQ(out.back(), 0xCD) << "wrote past out";
  out.pop_back();
  EXPECT_EQ(testdump::hex(out), c.want) << label;
}

TEST_P(MergePlanesTest, NullBuffersAreRefusedUntouched) {
  const MergeFunction merge = GetParam().merge;
  uint8_t plane = 0xFF;
  const uint8_t* planes[] = {&plane};
  uint8_t out[2] = {0xCD, 0xCD};
  EXPECT_STATUS(merge(1, nullptr, 2, planes, 1), statusNullArgument);
  EXPECT_STATUS(merge(1, out, 2, nullptr, 1), statusNullArgument);
  EXPECT_EQ(out[0], 0xCD);
  EXPECT_EQ(out[1], 0xCD);
}

std::vector<MergeRun> allMerges() {
  std::vector<MergeRun> all;
  for (const MergeCase& c : mergeCases) {
    all.push_back({std::string("mergePlanes_") + c.name, &xwd::mergePlanes, c});
    all.push_back({std::string("mergePlanesPlain_") + c.name, &xwd::mergePlanesPlain, c});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, MergePlanesTest, testing::ValuesIn(allMerges()),
                         testsupport::CaseName());

// A wide row through both merges, with a plane count that does not divide 8.
TEST(MergePlanesAgreement, FastMatchesPlainOnAWideRow) {
  for (uint32_t count : {1u, 3u, 5u, 7u, 8u}) {
    std::vector<std::vector<uint8_t>> rows(count, std::vector<uint8_t>(36));
    std::vector<const uint8_t*> planes;
    uint32_t seed = 12345;
    for (auto& row : rows) {
      for (auto& byte : row)
        byte = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
      planes.push_back(row.data());
    }
    int32_t outLength = int32_t(count * 36 - 1);  // ends mid-pixel for most counts
    std::vector<uint8_t> fast(static_cast<size_t>(outLength));
    std::vector<uint8_t> plain(fast.size());
    ASSERT_STATUS(xwd::mergePlanes(count, fast.data(), outLength, planes.data(), 36), statusOk);
    ASSERT_STATUS(xwd::mergePlanesPlain(count, plain.data(), outLength, planes.data(), 36),
                  statusOk);
    EXPECT_EQ(testdump::hex(fast), testdump::hex(plain)) << count << " planes";
  }
}

}  // namespace

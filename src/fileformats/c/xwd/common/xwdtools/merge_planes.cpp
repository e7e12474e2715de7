#include <cstring>

#include "merge_planes.h"

// Loops of fixed count (the eight pixels of a byte, the planes of a group)
// carry unroll pragmas: an -O2 build otherwise keeps them as loops and runs at
// a third of the speed.

namespace xwd {

// Source byte s of the planes holds pixels 8s to 8s + 7, whose N bits each
// fill exactly the N output bytes from N * s on. So the merge works one source
// byte (one chunk of N output bytes) at a time, and out holds
// min(outLength, N * planeLength) merged bytes followed by zeros.

namespace {

// spreadTables.bits[n - 2][b]: the bits of b moved to every n-th bit from bit
// 63 down, the first pixel (bit 7 of b) in bit 63. Plane j of an n-plane chunk
// contributes its entry shifted right by n - 1 - j.
struct SpreadTables {
  uint64_t bits[6][256];
};

constexpr SpreadTables makeSpreadTables() {
  SpreadTables tables{};
  for (int n = 2; n <= 7; ++n)
    for (int b = 0; b < 256; ++b) {
      uint64_t word = 0;
      for (int k = 0; k < 8; ++k)
        if (b >> (7 - k) & 1)
          word |= uint64_t(1) << (63 - n * k);
      tables.bits[n - 2][b] = word;
    }
  return tables;
}

constexpr SpreadTables spreadTables = makeSpreadTables();

// Writes the top `count` bytes of word, most significant first.
inline void storeHighBytes(uint8_t* out, uint64_t word, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k)
    out[k] = uint8_t(word >> (56 - 8 * k));
}

// An 8 x 8 bit matrix, row r in byte 7 - r of the word (row 0 in the top
// byte), column c in bit 7 - c of each byte, turned about its main diagonal.
inline uint64_t transposeBits(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

// Planes first to first + rows - 1 (rows at most 8) at source byte s, turned so
// that byte 7 - k of the result holds pixel k's bits of those planes, plane
// `first` in bit 0. Missing rows of a short group are zero rows at the top.
inline uint64_t groupPixels(const uint8_t* const* planes, uint32_t first, uint32_t rows,
                            int64_t s) {
  uint64_t x = 0;
#pragma GCC unroll 8
  for (uint32_t r = rows; r-- > 0;)
    x = x << 8 | planes[first + r][s];
  return transposeBits(x);
}

// The top `count` bytes of word, most significant first, as one store when
// count is known at compile time.
template <uint32_t count>
inline void storeHighBytesOf(uint8_t* out, uint64_t word) {
  uint8_t bytes[8];
#pragma GCC unroll 8
  for (uint32_t k = 0; k < 8; ++k)
    bytes[k] = uint8_t(word >> (56 - 8 * k));
  std::memcpy(out, bytes, count);
}

// Eight source bytes of planes first to first + 7 from s on: word b gets
// byte s + b of every plane, plane first + r in byte r, as groupPixels builds
// it before turning. The eight plane words, read whole, are turned as an
// 8 x 8 matrix of bytes.
inline void gatherEightBytes(const uint8_t* const* planes, uint32_t first, int64_t s,
                             uint64_t x[8]) {
#pragma GCC unroll 8
  for (uint32_t r = 0; r < 8; ++r) {
    uint64_t word = 0;
#pragma GCC unroll 8
    for (uint32_t b = 0; b < 8; ++b)
      word |= uint64_t(planes[first + r][s + b]) << (8 * b);
    x[r] = word;
  }
#pragma GCC unroll 8
  for (uint32_t r = 0; r < 8; r += 2) {
    const uint64_t t = ((x[r] >> 8) ^ x[r + 1]) & 0x00FF00FF00FF00FFull;
    x[r + 1] ^= t;
    x[r] ^= t << 8;
  }
  constexpr uint32_t upperPairs[] = {0, 1, 4, 5};
#pragma GCC unroll 8
  for (uint32_t r : upperPairs) {
    const uint64_t t = ((x[r] >> 16) ^ x[r + 2]) & 0x0000FFFF0000FFFFull;
    x[r + 2] ^= t;
    x[r] ^= t << 16;
  }
#pragma GCC unroll 8
  for (uint32_t r = 0; r < 4; ++r) {
    const uint64_t t = ((x[r] >> 32) ^ x[r + 4]) & 0x00000000FFFFFFFFull;
    x[r + 4] ^= t;
    x[r] ^= t << 32;
  }
}

// Two to seven planes: each chunk fits one 64-bit word.
template <uint32_t n>
void mergeSpread(uint8_t* out, int64_t chunks, uint32_t tail, const uint8_t* const* planes) {
  const uint64_t(&table)[256] = spreadTables.bits[n - 2];
  auto chunk = [&](int64_t s) {
    uint64_t word = 0;
#pragma GCC unroll 8
    for (uint32_t j = 0; j < n; ++j)
      word |= table[planes[j][s]] >> (n - 1 - j);
    return word;
  };
  for (int64_t s = 0; s < chunks; ++s)
    storeHighBytesOf<n>(out + s * n, chunk(s));
  if (tail)
    storeHighBytes(out + chunks * n, chunk(chunks), tail);
}

// A multiple of 8 planes: every pixel is whole bytes, the group of the last
// planes first. Fixed group counts let the compiler keep everything in
// registers; 0 means any count, taken from n.
template <uint32_t fixedGroups>
void mergeWholeBytes(uint32_t n, uint8_t* out, int64_t chunks, uint32_t tail,
                     const uint8_t* const* planes) {
  const uint32_t groups = fixedGroups ? fixedGroups : n / 8;
  const int64_t fullChunks = chunks + (tail ? 1 : 0);
  uint8_t partial[256];
  int64_t s = 0;
  for (; s + 8 <= chunks; s += 8) {
    for (uint32_t g = 0; g < groups; ++g) {
      uint64_t x[8];
      gatherEightBytes(planes, 8 * g, s, x);
#pragma GCC unroll 8
      for (uint32_t b = 0; b < 8; ++b) {
        const uint64_t pixels = transposeBits(x[b]);
        uint8_t* chunk = out + (s + b) * groups * 8;
        if (groups == 1) {
          storeHighBytesOf<8>(chunk, pixels);
        } else {
          const uint32_t byte = groups - 1 - g;
#pragma GCC unroll 8
          for (uint32_t k = 0; k < 8; ++k)
            chunk[groups * k + byte] = uint8_t(pixels >> (56 - 8 * k));
        }
      }
    }
  }
  for (; s < fullChunks; ++s) {
    const bool last = s == chunks;
    uint8_t* chunk = last ? partial : out + s * groups * 8;
    if (groups == 1) {
      storeHighBytesOf<8>(chunk, groupPixels(planes, 0, 8, s));
    } else {
      for (uint32_t g = 0; g < groups; ++g) {
        const uint64_t pixels = groupPixels(planes, 8 * g, 8, s);
        const uint32_t byte = groups - 1 - g;
#pragma GCC unroll 8
        for (uint32_t k = 0; k < 8; ++k)
          chunk[groups * k + byte] = uint8_t(pixels >> (56 - 8 * k));
      }
    }
    if (last)
      std::memcpy(out + s * groups * 8, partial, tail);
  }
}

// Any other count above 8: each pixel's bits are packed into the chunk through
// a bit accumulator, the partial group of the last planes first.
void mergeAnyCount(uint32_t n, uint8_t* out, int64_t chunks, uint32_t tail,
                   const uint8_t* const* planes) {
  const uint32_t groups = (n + 7) / 8;
  const uint32_t topRows = n - 8 * (groups - 1);
  const int64_t fullChunks = chunks + (tail ? 1 : 0);
  uint64_t pixels[32];
  uint8_t partial[256];
  for (int64_t s = 0; s < fullChunks; ++s) {
    const bool last = s == chunks;
    uint8_t* chunk = last ? partial : out + s * n;
    for (uint32_t g = 0; g < groups; ++g)
      pixels[g] = groupPixels(planes, 8 * g, g + 1 == groups ? topRows : 8, s);
    uint32_t held = 0;  // bits in the accumulator, in its low end
    uint32_t accumulator = 0;
    uint32_t written = 0;
    for (uint32_t k = 0; k < 8; ++k) {
      const uint32_t shift = 56 - 8 * k;
      accumulator = accumulator << topRows | (uint32_t(pixels[groups - 1] >> shift) & 0xFF);
      held += topRows;
      for (uint32_t g = groups - 1; g-- > 0;) {
        accumulator = accumulator << 8 | (uint32_t(pixels[g] >> shift) & 0xFF);
        held += 8;
        while (held >= 8) {
          held -= 8;
          chunk[written++] = uint8_t(accumulator >> held);
        }
      }
      while (held >= 8) {
        held -= 8;
        chunk[written++] = uint8_t(accumulator >> held);
      }
    }
    if (last)
      std::memcpy(out + s * n, partial, tail);
  }
}

}  // namespace

Status mergePlanes(uint32_t planeCount, uint8_t* out, int32_t outLength,
                   const uint8_t* const* planes, int32_t planeLength) {
  if (!out || !planes)
    return statusNullArgument;
  if (outLength <= 0)
    return statusOk;
  const uint32_t n = planeCount & 0xFF;
  const int64_t available = planeLength > 0 ? int64_t(n) * planeLength : 0;
  const int64_t merged = available < outLength ? available : outLength;
  std::memset(out + merged, 0, size_t(outLength - merged));
  if (merged == 0)
    return statusOk;
  if (n == 1) {
    std::memcpy(out, planes[0], size_t(merged));
    return statusOk;
  }
  const int64_t chunks = merged / n;
  const uint32_t tail = uint32_t(merged % n);
  switch (n) {
    case 2:
      mergeSpread<2>(out, chunks, tail, planes);
      break;
    case 3:
      mergeSpread<3>(out, chunks, tail, planes);
      break;
    case 4:
      mergeSpread<4>(out, chunks, tail, planes);
      break;
    case 5:
      mergeSpread<5>(out, chunks, tail, planes);
      break;
    case 6:
      mergeSpread<6>(out, chunks, tail, planes);
      break;
    case 7:
      mergeSpread<7>(out, chunks, tail, planes);
      break;
    case 8:
      mergeWholeBytes<1>(n, out, chunks, tail, planes);
      break;
    case 16:
      mergeWholeBytes<2>(n, out, chunks, tail, planes);
      break;
    case 24:
      mergeWholeBytes<3>(n, out, chunks, tail, planes);
      break;
    case 32:
      mergeWholeBytes<4>(n, out, chunks, tail, planes);
      break;
    default:
      if (n % 8 == 0)
        mergeWholeBytes<0>(n, out, chunks, tail, planes);
      else
        mergeAnyCount(n, out, chunks, tail, planes);
  }
  return statusOk;
}

}  // namespace xwd

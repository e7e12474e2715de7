// A bitmap made by xwdHostBitmapCreate: the packed record the filter reads,
// then what only the host sees. The geometry is kept twice so that the row
// bounds hold even if someone rewrites the record's fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xwdhost/host_kernel_reference.h"

namespace xwdhost {

// In the record's first host bytes, so that a record not made here is told
// apart without reading past its end.
inline constexpr uint64_t bitmapMagic = 0x50414d5442445758ull;  // "XWDBTMAP"

struct BitmapStore {
  HostBitmap record;  // first, so a HostBitmap* is the store's address
  int32_t height;
  int32_t bytesPerLine;
  uint8_t* pixels;  // height x bytesPerLine bytes, never null
  XwdHostPaletteCopy palette;
};

// The store behind bitmap, or null when bitmap was not made here.
BitmapStore* bitmapStore(HostBitmap* bitmap);
const BitmapStore* bitmapStore(const HostBitmap* bitmap);

}  // namespace xwdhost

// A reference host bitmap with one owner: destroyed when the owner goes, on
// every path, so that no failure branch has to remember it.
#pragma once

#include <memory>

#include "xwdhost/host_kernel_reference.h"

namespace xwdpicture {

struct BitmapDestroy {
  Status operator()(HostBitmap* bitmap) const { return xwdHostBitmapDestroy(bitmap); }
};

using OwnedBitmap = std::unique_ptr<HostBitmap, BitmapDestroy>;

}  // namespace xwdpicture

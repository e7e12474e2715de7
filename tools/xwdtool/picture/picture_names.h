// The picture library's names as the tool's own.
#pragma once

namespace xwdpicture {}

namespace xwdtool {
using namespace xwdpicture;
}  // namespace xwdtool

// Names for statuses, shared by every door and every test: "bad format (-9)".
#pragma once

#include <cstdint>
#include <string>

#include "xwdfilter/status.h"
#include "xwdpicture/picture_status.h"

namespace xwdpicture {

// The library's statuses under the short names its own code uses.
enum PictureStatus : int32_t {
  statusImageTooLarge = xwdPictureStatusImageTooLarge,
  statusNotAnImage = xwdPictureStatusNotAnImage,
  statusTruncated = xwdPictureStatusTruncated,
  statusUnsupportedDepth = xwdPictureStatusUnsupportedDepth,
  statusInconsistentHeader = xwdPictureStatusInconsistentHeader,
  statusBadImageData = xwdPictureStatusBadImageData,
  statusSystemError = xwdPictureStatusSystemError,
  statusFileChanged = xwdPictureStatusFileChanged
};

// The text of a status, "bad format"; null for a code of neither table.
const char* statusText(Status status);
// "bad format (-9)"; an unknown code gives "status -42 (-42)".
std::string statusName(Status status);

}  // namespace xwdpicture

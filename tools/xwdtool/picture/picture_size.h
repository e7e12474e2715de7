// Every image the tool reads or writes is held to the picture library's
// limits, refused in its words.
#pragma once

#include <cstdint>
#include <string>

#include "xwdpicture/picture.h"

namespace xwdtool {

// xwdPictureCheckSize with the default limits; detail, when given, gets the
// library's line for a refusal.
inline Status checkImageSize(uint64_t width, uint64_t height, std::string* detail = nullptr) {
  XwdPictureError error{};
  const Status status = xwdPictureCheckSize(width, height, nullptr, &error);
  if (status != statusOk && detail != nullptr)
    *detail = error.message;
  return status;
}

}  // namespace xwdtool

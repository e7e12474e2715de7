// A count and its noun, singular or plural as the count asks.
#pragma once

#include <cstdint>
#include <string>

namespace xwdtool {

// "1 pixel", "2 pixels", "0 pixels".
std::string counted(uint64_t count, const char* one, const char* many);

}  // namespace xwdtool

// Reads and writes of host record fields. The records are packed, so a field
// may sit at any offset: copy its bytes instead of forming a pointer to it.
#pragma once

#include <cstddef>
#include <cstring>

#include "xwdfilter/host_records.h"

namespace xwd {

template <typename T>
inline T loadAt(const void* record, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

template <typename T>
inline void storeAt(void* record, std::size_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

}  // namespace xwd

// XWD_LOAD(request, LoadRequest, fileName) yields the field's value;
// XWD_STORE(request, SaveRequest, flags, value) writes it.
#define XWD_LOAD(record, Record, field) \
  ::xwd::loadAt<decltype(Record::field)>((record), offsetof(Record, field))
#define XWD_STORE(record, Record, field, value) \
  ::xwd::storeAt<decltype(Record::field)>((record), offsetof(Record, field), (value))

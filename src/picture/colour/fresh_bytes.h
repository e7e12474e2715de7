// Large zeroed byte buffers whose fresh pages are made before they are
// filled. On a virtual machine each first touch of a page costs more than
// filling it, and one thread touching them all took a large part of a
// conversion: the kernel makes them on several threads instead (huge pages
// asked for), with nothing read or written through the vector before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "status_names.h"

namespace xwdpicture {

// buffer becomes `bytes` zero bytes. statusNoMemory.
Status freshBytes(size_t bytes, std::vector<uint8_t>* buffer);

}  // namespace xwdpicture

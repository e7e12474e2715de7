#include "dump_readers.h"
#include "plane_buffers.h"

namespace xwd {

Status readX11Planes(const X11DumpHeader* header, FileHandle file, const LoadRequest* request) {
  PlaneLayout layout;
  Status status = x11PlaneLayout(header, &layout);
  if (status != statusOk)
    return status;
  // The first plane in the file is each pixel's most significant bit; with
  // LSBFirst bit order a plane row's first pixel sits in bit 0.
  return readPlaneImage(file, layout, request, true, header->bitmap_bit_order == 0);
}

}  // namespace xwd

// Decoding XWD image data into a host bitmap, row by row.
#pragma once

#include <cstdint>

#include "dump_records.h"
#include "xwdfilter/host_records.h"

namespace xwd {

// header is in memory order and has passed the load acceptance tests.
Status readX11Dump(const X11DumpHeader* header, FileHandle file, const LoadRequest* request);
Status readX11Rows(const X11DumpHeader* header, uint32_t rowLength, FileHandle file,
                   const LoadRequest* request, uint8_t* rowBuffer);
Status readX11Planes(const X11DumpHeader* header, FileHandle file, const LoadRequest* request);

Status readX10Dump(const X10DumpHeader* header, FileHandle file, const LoadRequest* request);
Status readX10Planes(const X10DumpHeader* header, uint32_t rowLength, FileHandle file,
                     const LoadRequest* request);

}  // namespace xwd

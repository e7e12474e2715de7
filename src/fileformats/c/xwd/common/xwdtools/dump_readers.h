// Decoding XWD image data into a host bitmap, row by row.
#pragma once

#include "dump_records.h"
#include "header_checks.h"
#include "xwdfilter/host_records.h"

namespace xwd {

// header is in memory order and has passed its version's check, which
// derived geometry from it.
Status readX11Dump(const X11DumpHeader* header, const DumpGeometry& geometry, FileHandle file,
                   const LoadRequest* request);
Status readX10Dump(const X10DumpHeader* header, const DumpGeometry& geometry, FileHandle file,
                   const LoadRequest* request);

}  // namespace xwd

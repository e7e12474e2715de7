// Names for statuses, shared by the tool, the gdk-pixbuf loader and every test:
// "bad format (-9)".
#pragma once

#include <cstdint>
#include <string>

#include "xwdfilter/status.h"
#include "xwdhost/pixel_description.h"

namespace xwdtool {

// The tool's own failures, apart from the module's codes.
enum ToolStatus : int32_t {
  statusImageTooLarge = -101,                // dimensions beyond what the tool accepts
  statusNotAnImage = -102,                   // neither PNG, PNM nor XWD
  statusTruncated = xwdHostStatusTruncated,  // the file ends inside its image data
  statusUnsupportedDepth = -104,             // a depth the tool has no pixel convention for
  statusInconsistentHeader = xwdHostStatusInconsistentHeader,  // fields contradict each other
  statusBadImageData = -106,                                   // a PNG or PNM the reader refused
  statusSystemError = -107  // the operating system refused; errno tells why
};

// "bad format (-9)"; an unknown code gives "status -42 (-42)".
std::string statusName(Status status);

}  // namespace xwdtool

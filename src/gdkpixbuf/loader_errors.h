// Why a load or save failed, as gdk-pixbuf reports it: a GError in
// GDK_PIXBUF_ERROR whose message names the reason.
#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>

#include "xwdfilter/status.h"

namespace xwdpixbuf {

// The loader's own failures, beside the module's and the tool's codes.
enum PixbufStatus : int32_t {
  pixbufStatusNoPixelsWanted = -120,  // the caller's size function asked for 0 pixels
  pixbufStatusBadPixbuf = -121,       // a pixbuf that is not 8-bit RGB or RGBA
  pixbufStatusBadOption = -122,       // a save option the saver does not take
};

// A status and the sentence that explains it.
struct Failure {
  Status status = statusOk;
  char text[256] = {};
};

// Records status with a printf-style reason; returns status.
Status fail(Failure* failure, Status status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The GError for a failure (GDK_PIXBUF_ERROR_CORRUPT_IMAGE for a file the
// module or the header refuses, INSUFFICIENT_MEMORY, UNKNOWN_TYPE for a file
// that is not XWD, FAILED otherwise).
Status setPixbufError(const Failure& failure, GError** error);

}  // namespace xwdpixbuf

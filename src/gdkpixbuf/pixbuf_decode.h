// An XWD file read into a GdkPixbuf through the picture library, as every
// door reads it: one open file described and checked, then every delivered
// row turned into RGB straight in the pixbuf's own rows.
#pragma once

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "loader_errors.h"
#include "xwdhost/module_loader.h"

namespace xwdpixbuf {

// What an incremental load tells its caller; any of them may be null.
struct DecodeNotices {
  GdkPixbufModuleSizeFunc size = nullptr;
  GdkPixbufModulePreparedFunc prepared = nullptr;
  GdkPixbufModuleUpdatedFunc updated = nullptr;
  gpointer userData = nullptr;
};

// *pixbuf is a new 8-bit RGB pixbuf of every row of the file at `path`, or
// null with `failure` saying why. The caller learns of the pixbuf through
// `prepared` only once all of it is filled in, so no caller ever sees pixels
// the file did not give.
Status decodeXwdPixbuf(const XwdModule& module, const char* path, const DecodeNotices& notices,
                       GdkPixbuf** pixbuf, Failure* failure);

}  // namespace xwdpixbuf

// One load of a picture by the module's fltLoad, from the picture's own open
// file: every delivered row is checked to hold the description's
// deliveredRowBytes before the handler reads a byte of it, and the file is
// checked afterwards to be the one described.
#pragma once

#include <cstdint>

#include "picture_file.h"

namespace xwdpicture {

// Takes each delivered row (deliveredRowBytes bytes, valid until it
// returns); bitmap holds the palette a version 6 reader gave it. A status
// other than statusOk stops the load with it.
struct RowHandler {
  Status (*row)(void* context, HostBitmap* bitmap, uint32_t rowIndex, const uint8_t* row);
  void* context;
};

// The module's status, xwdPictureStatusTruncated for fewer rows than the
// image has, xwdPictureStatusFileChanged for a file that changed; each with
// its line in *error. *rows gets the rows delivered.
Status loadModuleRows(XwdPicture* picture, RowHandler handler, uint32_t* rows,
                      XwdPictureError* error);

}  // namespace xwdpicture

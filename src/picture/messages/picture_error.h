// Filling the caller's XwdPictureError: every failure of the library leaves
// its status and one line with the numbers that explain it.
#pragma once

#include "xwdpicture/picture.h"

namespace xwdpicture {

// Clears the record for a call that may succeed; harmless on null.
void clearError(XwdPictureError* error);
// Returns status, leaving it and the formatted line in *error (when given).
Status fail(XwdPictureError* error, Status status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// A failure the status alone explains: its text is the line.
Status failWith(XwdPictureError* error, Status status);

}  // namespace xwdpicture

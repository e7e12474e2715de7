/* The picture library's statuses, beside the module's (xwdfilter/status.h):
   every failure of the library is one of the two, and every door names it by
   the same text. */
#ifndef XWDPICTURE_PICTURE_STATUS_H
#define XWDPICTURE_PICTURE_STATUS_H

#include "xwdfilter/status.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  xwdPictureStatusImageTooLarge = -101,      /* beyond the caller's limits */
  xwdPictureStatusNotAnImage = -102,         /* neither PNG, PNM nor XWD */
  xwdPictureStatusTruncated = -103,          /* the file ends inside its image */
  xwdPictureStatusUnsupportedDepth = -104,   /* a depth with no pixel convention */
  xwdPictureStatusInconsistentHeader = -105, /* the header contradicts itself */
  xwdPictureStatusBadImageData = -106,       /* an image the reader refused */
  xwdPictureStatusSystemError = -107,        /* the operating system refused */
  xwdPictureStatusFileChanged = -108         /* the file changed while it was read */
};

#ifdef __cplusplus
}
#endif

#endif

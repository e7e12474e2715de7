/* The host library's pixel description used from C, called from the host
   tests. */
#ifndef XWD_TESTS_PIXEL_DESCRIPTION_C_H
#define XWD_TESTS_PIXEL_DESCRIPTION_C_H

#include "xwdhost/module_loader.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The number of checks that failed on the file at path, which the caller
   wrote: a 2 x 1 ZPixmap of 16 bits, LSBFirst, masks 5-6-5, window name "c". */
int xwdPixelDescriptionCFailures(const char* path);
/* The same file through the picture library's open, check and load. */
int xwdPictureCFailures(const XwdModule* module, const char* path);

#ifdef __cplusplus
}
#endif

#endif

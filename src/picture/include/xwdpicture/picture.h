/* The XWD picture library: the one way every door of the project (the
   command-line tool, the gdk-pixbuf loader, the Python package) reads and
   writes XWD pictures through the filter module.

   A picture is one open file: xwdPictureOpen opens it once, asks the module's
   fltInfo and reads its header, window name and colormap; every later load
   reads that same open file, with the header and colormap the description was
   made from, so a file renamed over or rewritten while it is read can never
   mix another header's rows into the picture. Each delivered row is checked
   against the length the conversion expects before a byte of it is read; a
   file that changed during the load is refused ("the file changed while it
   was read").

   Nothing proportional to what a header claims is allocated before the claim
   has been checked against the file's real length and the caller's limits.

   Every call returns a status: statusOk (1), a module status
   (xwdfilter/status.h) or a library status (xwdpicture/picture_status.h).
   Where the caller passes an XwdPictureError, a failure also leaves one line
   there that says why with the numbers (sizes, limits, field names and
   values): the same words whichever door shows them.

   Records are the caller's; an XwdPicture is released by xwdPictureClose.
   The library keeps no global state: pictures may be used on several threads
   at once, one picture on one thread at a time. */
#ifndef XWDPICTURE_PICTURE_H
#define XWDPICTURE_PICTURE_H

#include <stdint.h>

#include "xwdfilter/xwdfilter.h"
#include "xwdhost/module_loader.h"
#include "xwdpicture/picture_status.h"
#include "xwdpicture/pixel_description.h"

#ifdef __cplusplus
extern "C" {
#endif

#define XWD_PICTURE_MESSAGE_BYTES 256

/* Why a call failed. */
typedef struct XwdPictureError {
  Status status;                           /* the call's own result */
  char message[XWD_PICTURE_MESSAGE_BYTES]; /* one line, zero-terminated; "" on success */
} XwdPictureError;

/* "bad format (-9)": a status's text and number, cut to fit `bytes`. */
Status xwdPictureStatusText(Status status, char* text, uint64_t bytes);

/* What a caller lets one picture cost. Files beyond them are refused before
   any memory is taken for their pixels. */
typedef struct XwdPictureLimits {
  uint32_t maxWidth;  /* pixels a row */
  uint32_t maxHeight; /* rows */
  uint64_t maxPixels; /* width x height */
  uint64_t maxBytes;  /* bytes of a file's header, colormap and image data */
} XwdPictureLimits;

/* 65535 a side, 2^27 pixels (384 MiB of RGB), 2^30 bytes of file. */
#define XWD_PICTURE_MAX_SIDE 65535u
#define XWD_PICTURE_MAX_PIXELS (UINT64_C(1) << 27)
#define XWD_PICTURE_MAX_BYTES (UINT64_C(1) << 30)
Status xwdPictureDefaultLimits(XwdPictureLimits* limits);
/* statusOk for an image of width x height pixels within `limits` (null: the
   defaults); xwdPictureStatusImageTooLarge beyond them and
   xwdPictureStatusBadImageData for an empty one, each with the line. For
   images of any kind a door reads or writes, so that every door refuses the
   same sizes in the same words. */
Status xwdPictureCheckSize(uint64_t width, uint64_t height, const XwdPictureLimits* limits,
                           XwdPictureError* error);

/* --- Reading --------------------------------------------------------------- */

typedef struct XwdPicture XwdPicture;

/* What the module's fltInfo reported of the file. */
typedef struct XwdPictureInfo {
  int32_t formatCode; /* formatX11Dump or formatX10Dump */
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
  uint64_t dataSize;    /* fltInfo's own figure */
  char compression[21]; /* the report's name, ASCII, '?' for anything else */
} XwdPictureInfo;

/* Opens `path` for reading, asks fltInfo and describes the file. The module
   must be loaded (xwdModuleOpen) with this process's host kernel bound.
   xwdPictureStatusNotAnImage when the file is no XWD file of either version;
   statusOpenFailed, statusReadFailed, statusNoMemory, statusNullArgument.
   A file whose pixels cannot be shown still opens: xwdPictureCheck says why. */
Status xwdPictureOpen(const XwdModule* module, const char* path, XwdPicture** picture,
                      XwdPictureError* error);
/* Closes the file and frees the picture; harmless on null. */
Status xwdPictureClose(XwdPicture* picture);

/* The file's description (valid until the picture is closed) and fltInfo's
   report. */
Status xwdPictureGetDescription(const XwdPicture* picture,
                                const XwdPictureDescription** description);
Status xwdPictureGetInfo(const XwdPicture* picture, XwdPictureInfo* info);

/* Everything that can be told before a pixel is read: a header the module
   refuses (statusBadFormat) or whose fields contradict each other
   (xwdPictureStatusInconsistentHeader), a file too short for its image data
   (xwdPictureStatusTruncated), a size beyond `limits` (null: the defaults;
   xwdPictureStatusImageTooLarge). Every load checks the same first. */
Status xwdPictureCheck(const XwdPicture* picture, const XwdPictureLimits* limits,
                       XwdPictureError* error);

/* What a load met that the picture alone does not show. */
typedef struct XwdPictureLoadResult {
  uint64_t undescribedPixels; /* values no colormap entry describes, shown black */
  uint32_t rowsDelivered;
  uint32_t notes; /* xwdPictureNote* bits of the description */
} XwdPictureLoadResult;

/* Checks, then loads every row as 8-bit RGB into `rgb`: height rows of
   `stride` bytes (at least width x 3), red, green, blue. The module's status
   when it fails; xwdPictureStatusTruncated when it delivered fewer rows than
   the image has; xwdPictureStatusFileChanged when the file changed while it
   was read. `result` may be null. */
Status xwdPictureLoadRgb(XwdPicture* picture, const XwdPictureLimits* limits, uint8_t* rgb,
                         uint64_t stride, XwdPictureLoadResult* result, XwdPictureError* error);

/* The same with every row handed to `sink` as it is converted, through one
   row of memory: no image of the whole file is made. `start`, when given, is
   told the size once the checks have passed, before the first row; a status
   other than statusOk from either stops the load with it. */
typedef Status (*XwdPictureStart)(void* context, uint32_t width, uint32_t height);
Status xwdPictureLoadRgbRows(XwdPicture* picture, const XwdPictureLimits* limits,
                             XwdPictureStart start, XwdPictureRowSink sink, void* context,
                             XwdPictureLoadResult* result, XwdPictureError* error);

/* The rows as the module delivers them, deliveredRowBytes bytes each (the
   layout pixel_description.h tells), checked and handed to `sink`: for hosts
   that convert the pixels themselves, and for timing the module alone. */
typedef Status (*XwdPictureDeliveredSink)(void* context, uint32_t rowIndex, const uint8_t* row,
                                          uint64_t bytes);
Status xwdPictureLoadDeliveredRows(XwdPicture* picture, const XwdPictureLimits* limits,
                                   XwdPictureDeliveredSink sink, void* context,
                                   XwdPictureLoadResult* result, XwdPictureError* error);

/* Palette files loaded as their values: a version 7 file that delivers one
   byte a pixel (an 8-bit ZPixmap whose rows carry no padding, an 8-plane
   XYPixmap) loads as width x height values, each value's colour the one its
   RGB load would show. */
typedef struct XwdPictureValueColours {
  uint8_t rgb[256][3];      /* red, green, blue of each value */
  uint8_t undescribed[256]; /* 1 where no colormap entry describes the value (black) */
} XwdPictureValueColours;
/* *loads 1 when the file loads as values, else 0. */
Status xwdPictureHasValues(const XwdPicture* picture, int32_t* loads);
/* Checks, then loads the values into `values` (height rows of `stride` bytes,
   at least width) and their colours. statusFormatUnsupported for a file that
   does not load as values; otherwise as xwdPictureLoadRgb. */
Status xwdPictureLoadValues(XwdPicture* picture, const XwdPictureLimits* limits, uint8_t* values,
                            uint64_t stride, XwdPictureValueColours* colours,
                            XwdPictureLoadResult* result, XwdPictureError* error);

/* --- Writing --------------------------------------------------------------- */

/* An image of 8-bit RGB held by the caller: height rows of `stride` bytes,
   each width x 3 bytes of red, green, blue. */
typedef struct XwdPictureRgbImage {
  uint32_t width;
  uint32_t height;
  uint64_t stride;
  const uint8_t* rgb;
} XwdPictureRgbImage;

typedef struct XwdPictureSaveOptions {
  int32_t formatCode;   /* formatX11Dump (version 7) or formatX10Dump (version 6) */
  int32_t bitsPerPixel; /* 1, 4, 8, 16, 24 or 32 (version 6: 1, 4, 8); 0: the default */
  int32_t dither;       /* 1: error diffusion where colours must be reduced */
} XwdPictureSaveOptions;

/* The depth a file is written at unless asked otherwise: version 7 takes 8
   bits for an image of up to 256 colours and 32 above; version 6 the smallest
   depth that keeps the image exact, else 8. */
Status xwdPictureDefaultDepth(const XwdPictureRgbImage* image, int32_t formatCode,
                              int32_t* bitsPerPixel);

/* What writing at a depth loses of an image's colours: the bits of *losses
   and one line for them in `text` ("" when every colour is kept). */
enum {
  xwdPictureLossPalette = 1,    /* more colours than the depth holds: a palette */
  xwdPictureLossBlackWhite = 2, /* more than two colours at 1 bit: black and white */
  xwdPictureLoss565 = 4         /* components rounded to the 5-6-5 levels of 16 bits */
};
Status xwdPictureColourLoss(const XwdPictureRgbImage* image, int32_t bitsPerPixel, int32_t dither,
                            uint32_t* losses, char* text, uint64_t bytes);

typedef struct XwdPictureSaveResult {
  int32_t bitsPerPixel; /* the depth written */
  uint32_t losses;      /* xwdPictureLoss* bits */
  char lossText[XWD_PICTURE_MESSAGE_BYTES];
} XwdPictureSaveResult;

/* Writes `image` to `path` through the module's fltSave: 1, 4 and 8 bits keep
   an image of no more colours than the depth holds exactly, else 1 bit is
   black and white by brightness and 4 and 8 bits get a median-cut palette;
   16 bits rounds to 5-6-5; 24 and 32 bits are exact. The image is refused
   beyond `limits` (null: the defaults). `result` may be null. */
Status xwdPictureSaveRgb(const XwdModule* module, const XwdPictureRgbImage* image, const char* path,
                         const XwdPictureSaveOptions* options, const XwdPictureLimits* limits,
                         XwdPictureSaveResult* result, XwdPictureError* error);

/* A palette image held by the caller: height rows of `stride` bytes, each
   width values, every value below colourCount; value v shows colour v of
   `colours` (colourCount x 3 bytes of red, green, blue). */
typedef struct XwdPictureValueImage {
  uint32_t width;
  uint32_t height;
  uint64_t stride;
  const uint8_t* values;
  uint32_t colourCount; /* 1 to 256 */
  const uint8_t* colours;
} XwdPictureValueImage;

/* Writes a palette image. At 8 bits (the default for version 7; version 6
   takes the smallest of 1, 4 and 8 that holds colourCount) the values and
   their palette are written as they are; at any other depth the image is
   saved as its colours would be by xwdPictureSaveRgb. statusBadFormat for a
   value without a colour, with where it is. */
Status xwdPictureSaveValues(const XwdModule* module, const XwdPictureValueImage* image,
                            const char* path, const XwdPictureSaveOptions* options,
                            const XwdPictureLimits* limits, XwdPictureSaveResult* result,
                            XwdPictureError* error);

#ifdef __cplusplus
}
#endif

#endif

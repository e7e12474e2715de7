/* What an XWD file says its pixels are, and the rows fltLoad delivers turned
   into 8-bit RGB by the X Window System's rules.

   The module hands the host each row as its reader delivers it: 1-bit data
   most significant bit first, 4-bit pixels high nibble first, XYPixmap planes
   merged into pixels most significant bit first, every other row as stored.
   What the bits mean (byte order, bits per pixel, visual class, masks,
   colormap) is in the file's header, which fltInfo does not report; a host
   reads it here, from the same file, before or after the load.

   Everything here belongs to its caller: a description and a converter are
   records the caller holds and releases; nothing is kept between calls. */
#ifndef XWDHOST_PIXEL_DESCRIPTION_H
#define XWDHOST_PIXEL_DESCRIPTION_H

#include <stdint.h>

#include "xwdfilter/xwdfilter.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdpicture/picture_status.h"

#ifdef __cplusplus
extern "C" {
#endif

/* pixmap_format of version 7; a version 6 file's XYFormat is XYPixmap and its
   ZFormat ZPixmap. Another version 7 value is kept as it stands, another
   version 6 value gives UINT32_MAX; either comes with a problem. */
enum { xwdPictureLayoutXYBitmap = 0, xwdPictureLayoutXYPixmap = 1, xwdPictureLayoutZPixmap = 2 };

/* visual_class of version 7; version 6 files have none. */
enum {
  xwdPictureStaticGray = 0,
  xwdPictureGrayScale = 1,
  xwdPictureStaticColor = 2,
  xwdPicturePseudoColor = 3,
  xwdPictureTrueColor = 4,
  xwdPictureDirectColor = 5,
  xwdPictureNoVisualClass = 0x7FFFFFFF
};

/* Choices the header left open, each made by a rule the converter follows;
   the bits of XwdPictureDescription.notes. */
enum {
  /* A StaticColor or PseudoColor file without colormap: shown as grey levels. */
  xwdPictureNoteColoursWithoutColormap = 1,
  /* A TrueColor or DirectColor file whose masks are all 0: red, green and blue
     split from the top of the pixel as X servers split their depths. */
  xwdPictureNoteNoMasks = 2,
  /* The window name is longer than windowName holds and was cut. */
  xwdPictureNoteNameCut = 4
};

/* One colormap entry, components 16 bits as the file has them. */
typedef struct XwdPictureColorEntry {
  uint32_t pixel;
  uint16_t red;
  uint16_t green;
  uint16_t blue;
  uint8_t flags;
  uint8_t pad;
} XwdPictureColorEntry;

#define XWD_PICTURE_NAME_BYTES 256
#define XWD_PICTURE_PROBLEM_BYTES 192
#define XWD_PICTURE_MAX_COLORS 65536

/* A file's header and colormap. Version 7 fields are as the header states
   them; a version 6 file fills depth and bitsPerPixel with display_planes,
   byteOrder, bitmapBitOrder with 1 (its rows are most significant first),
   bitmapUnit and bitmapPad with 32, bytesPerLine with its row length, and
   visualClass with xwdPictureNoVisualClass. */
typedef struct XwdPictureDescription {
  int32_t formatCode; /* formatX11Dump or formatX10Dump */
  uint32_t layout;    /* xwdPictureLayout* */
  uint32_t width;
  uint32_t height;
  uint32_t depth;        /* significant bits of a pixel */
  uint32_t bitsPerPixel; /* as the header states it: 1 in an XYPixmap */
  uint32_t byteOrder;    /* 0 LSBFirst, 1 MSBFirst */
  uint32_t bitmapUnit;
  uint32_t bitmapBitOrder; /* 0 LSBFirst, 1 MSBFirst */
  uint32_t bitmapPad;
  uint32_t bytesPerLine;
  uint32_t visualClass; /* xwdHost* visual classes */
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t bitsPerRgb;
  uint32_t colormapEntries; /* colormap_entries as stated */
  int32_t displayType;      /* version 6 only; 0 in version 7 */
  uint32_t colorCount;      /* entries read: ncolors, window_ncolors (0 when negative) */
  uint32_t notes;           /* xwdPictureNote* bits */
  uint64_t headerSize;
  uint64_t dataOffset;                     /* first byte of image data */
  uint64_t dataSize;                       /* bytes of image data, every plane counted */
  uint64_t fileSize;                       /* bytes in the file; UINT64_MAX for a stream */
  uint64_t deliveredRowBytes;              /* bytes of every row fltLoad delivers */
  XwdPictureColorEntry* colors;            /* colorCount entries; release frees them */
  char windowName[XWD_PICTURE_NAME_BYTES]; /* zero-terminated, bytes as stored */
  /* Empty when the pixels can be shown; else why not, in one line naming the
     fields, such as "bits_per_pixel 12 is not a size X stores pixels in". */
  char problem[XWD_PICTURE_PROBLEM_BYTES];
  /* With a problem: the status a load fails with, statusBadFormat where the
     module itself refuses the header, xwdPictureStatusInconsistentHeader
     where X's rules do; 0 without. */
  int32_t problemStatus;
  /* The dumped window's place, size and border as the header states them
     (16-bit fields in version 6), and version 7's xoffset (0 in version 6). */
  uint32_t xoffset;
  int32_t windowX;
  int32_t windowY;
  uint32_t windowWidth;
  uint32_t windowHeight;
  uint32_t windowBorderWidth;
} XwdPictureDescription;

/* Reads the header, window name and colormap of the XWD file open as `file`
   (from offset 0; the position afterwards is undefined) and fills
   *description. statusBadFormat when it is neither version; statusReadFailed
   when the file ends inside its header or colormap; statusNoMemory. A header
   the module reads but whose pixels cannot be shown still succeeds, with
   `problem` saying why. On failure the record holds no colors. */
Status xwdPictureDescribe(FileHandle file, XwdPictureDescription* description);
/* Frees the colors and clears the record; harmless on a cleared record. */
Status xwdPictureDescriptionRelease(XwdPictureDescription* description);
/* One line for one note bit; statusBadFormat for another value. */
Status xwdPictureNoteText(uint32_t note, const char** text);

/* Turns delivered rows into RGB. `palette` is the bitmap's palette after a
   version 6 load (what the module gave it) and is ignored for version 7,
   whose colours come from the description alone. */
typedef struct XwdPictureRgbConverter XwdPictureRgbConverter;
/* xwdPictureStatusInconsistentHeader when the description names a problem,
   xwdPictureStatusTruncated when its file is too short for the image data
   (fileSize UINT64_MAX: a stream, not checked); statusNullArgument,
   statusNoMemory. */
Status xwdPictureRgbConverterCreate(const XwdPictureDescription* description,
                                    const XwdHostPaletteCopy* palette,
                                    XwdPictureRgbConverter** converter);
Status xwdPictureRgbConverterDestroy(XwdPictureRgbConverter* converter);
/* One delivered row of deliveredRowBytes bytes into width x 3 bytes of red,
   green, blue. *undescribed, when given, grows by the pixels whose value no
   colormap entry describes; they are black. */
Status xwdPictureRowToRgb(const XwdPictureRgbConverter* converter, const uint8_t* row, uint8_t* rgb,
                          uint64_t* undescribed);

/* Takes each converted row: its index and width x 3 bytes of RGB, valid
   until it returns. A status other than statusOk stops the load with it. */
typedef Status (*XwdPictureRowSink)(void* context, uint32_t rowIndex, const uint8_t* rgb);

#ifdef __cplusplus
}
#endif

#endif

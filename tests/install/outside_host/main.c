/* Writes a 3 x 2 version 7 dump, then loads the installed module and asks
   it about the file and for its pixels, first as the module delivers them,
   then as RGB through the installed picture library.
   Exit status 0 when all agree. */
#include <stdio.h>
#include <string.h>

#include "xwdfilter/xwdfilter.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdhost/module_loader.h"
#include "xwdpicture/picture.h"

/* Stores the low width bytes of value, most significant first: 100 in four bytes is 00 00 00 64. */
static void putBig(unsigned char* at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i)
    at[i] = (unsigned char)(value >> (8 * (width - 1 - i)));
}

/* Returns 1 only when the whole dump was written and the file closed without error. */
static int writeSample(const char* path) {
  /* 8 bits per pixel, two colormap entries: red and blue. */
  static const uint32_t header[25] = {100, 7, 2, 8, 3, 2, 0, 1, 8, 1, 8, 8, 3,
                                      3,   0, 0, 0, 8, 2, 2, 3, 2, 0, 0, 0};
  /* 25 header words, two 12-byte colormap entries and two rows of 3 pixels: 130 bytes. The header
     pads scanlines to 8 bits, so the rows have no filler. */
  unsigned char bytes[100 + 2 * 12 + 6];
  memset(bytes, 0, sizeof bytes);
  for (int i = 0; i < 25; ++i)
    putBig(bytes + 4 * i, header[i], 4);
  /* An entry is a 4-byte pixel, three 2-byte components and a flags byte at offset 10. Entry 0
     keeps the pixel number 0 that memset left. */
  putBig(bytes + 100 + 4, 0xFF00, 2); /* entry 0: red */
  /* The flags 1, 2 and 4 together say that red, green and blue are all set. */
  bytes[100 + 10] = 7;
  putBig(bytes + 112, 1, 4);
  putBig(bytes + 112 + 8, 0xFF00, 2); /* entry 1: blue */
  bytes[112 + 10] = 7;
  static const unsigned char pixels[6] = {0, 1, 0, 1, 0, 1};
  memcpy(bytes + 124, pixels, sizeof pixels);
  FILE* out = fopen(path, "wb");
  if (out == NULL)
    return 0;
  const int written = fwrite(bytes, 1, sizeof bytes, out) == sizeof bytes;
  /* fclose stands first so that it runs even after a short write, and because buffered data may
     fail to reach the disk only then. */
  return fclose(out) == 0 && written;
}

/* Hands ok back, so a caller can either stop on it or collect it with &= and go on to the later
   checks. The &= works on bits, so the conditions passed in have to be 0 or 1, as comparisons are. */
static int check(int ok, const char* what) {
  if (!ok)
    fprintf(stderr, "outside host: %s\n", what);
  return ok;
}

/* The file opened through the installed picture library, checked, and every
   row turned into RGB: red, blue, red over blue, red, blue. */
static int checkRgb(const XwdModule* module, const char* path) {
  XwdPicture* picture = NULL;
  XwdPictureError error;
  const XwdPictureDescription* description = NULL;
  int ok = 1;
  if (!check(xwdPictureOpen(module, path, &picture, &error) == statusOk, error.message))
    return 0;
  ok &= check(xwdPictureGetDescription(picture, &description) == statusOk, "no description");
  ok &=
      check(description->formatCode == formatX11Dump && description->width == 3 &&
                description->height == 2 && description->depth == 8 &&
                description->visualClass == xwdPicturePseudoColor && description->colorCount == 2 &&
                description->deliveredRowBytes == 3 && description->problem[0] == '\0',
            "another description");
  uint8_t rgb[2 * 10];
  memset(rgb, 0xEE, sizeof rgb);
  XwdPictureLoadResult loaded;
  ok &=
      check(xwdPictureLoadRgb(picture, NULL, rgb, 10, &loaded, &error) == statusOk, error.message);
  /* Rows 10 bytes apart: three pixels, then a byte the load leaves alone. */
  static const uint8_t expected[2][10] = {{0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xEE},
                                          {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xEE}};
  for (int y = 0; y < 2; ++y) {
    printf("row %d:", y);
    for (int k = 0; k < 9; ++k)
      printf(" %02X", rgb[10 * y + k]);
    printf("\n");
  }
  ok &= check(memcmp(rgb, expected, sizeof expected) == 0, "other RGB");
  ok &= check(loaded.rowsDelivered == 2 && loaded.undescribedPixels == 0, "another load record");
  xwdPictureClose(picture);
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: outside_host SCRATCH-FILE\n");
    return 2;
  }
  if (!check(writeSample(argv[1]), "cannot write the sample"))
    return 1;
  XwdModule module;
  if (!check(xwdModuleOpen(XWDFILTER_MODULE_PATH, &module) == statusOk, "cannot load the module"))
    return 1;

  int ok = 1;
  FileHandle file = hkOpen(argv[1], hkOpenRead, 0x100);
  /* A failure here is recorded but does not end the run; the pixel and RGB checks below open the
     file by path. */
  ok &= check(file != XWD_NO_FILE, "cannot open the sample");
  if (file != XWD_NO_FILE) {
    static ImageFileInfo info;
    /* The field macros are given the address of the value to store, so the pointer to info needs a
       variable of its own. */
    ImageFileInfo* infoAddress = &info;
    InfoRequest request;
    memset(&request, 0, sizeof request);
    XWD_SET_FIELD(&request, InfoRequest, file, &file);
    XWD_SET_FIELD(&request, InfoRequest, info, &infoAddress);
    ok &= check(module.info(&request) == statusOk, "fltInfo failed");
    int32_t format, width, height, bits;
    uint64_t dataSize;
    XWD_GET_FIELD(&format, &info, ImageFileInfo, formatCode);
    XWD_GET_FIELD(&width, &info, ImageFileInfo, width);
    XWD_GET_FIELD(&height, &info, ImageFileInfo, height);
    XWD_GET_FIELD(&bits, &info, ImageFileInfo, bitsPerPixel);
    XWD_GET_FIELD(&dataSize, &info, ImageFileInfo, dataSize);
    /* The casts match the arguments to %d and %llu, whatever types int32_t and uint64_t stand for
       on the platform. */
    printf("format %d, %d x %d, %d bits, %llu bytes\n", (int)format, (int)width, (int)height,
           (int)bits, (unsigned long long)dataSize);
    ok &= check(format == formatX11Dump && width == 3 && height == 2 && bits == 8 && dataSize == 6,
                "fltInfo reported other values");
    hkClose(file);
  }

  HostBitmap* bitmap = NULL;
  if (xwdHostBitmapCreate(3, 2, 8, 3, &bitmap) == statusOk) {
    LoadRequest load;
    xwdHostLoadRequestInit(&load, argv[1], bitmap, xwdHostStoreRow, 0, 0);
    ok &= check(module.load(&load) == statusOk, "fltLoad failed");
    static XwdHostPaletteCopy palette;
    xwdHostBitmapPalette(bitmap, &palette);
    const uint8_t* rows = xwdHostBitmapPixels(bitmap);
    /* The sample's pixels run 0 1 0 1 0 1, so rows[3] is the first pixel of the second row: it is
       1 only if that row follows the first without a gap. */
    ok &= check(rows[0] == 0 && rows[1] == 1 && rows[3] == 1 && rows[5] == 1, "other pixels");
    /* The file has two colours, yet the palette is expected to count 256 entries; only the first
       two are compared. */
    ok &= check(palette.entryCount == 256 && palette.colors[0].red == 0xFF &&
                    palette.colors[1].blue == 0xFF && palette.colors[1].red == 0,
                "another palette");
    xwdHostBitmapDestroy(bitmap);
  } else {
    ok = check(0, "no bitmap");
  }
  ok &= checkRgb(&module, argv[1]);
  /* checkRgb still calls module.load, so the module is closed after it. */
  xwdModuleClose(&module);
  return ok ? 0 : 1;
}

/* The host library's pixel description as a C11 host uses it: the header
   compiles as strict C, its functions have the types documented, and a file
   is described and one row turned into RGB from C. */
#include <stdint.h>
#include <string.h>

#include "xwdhost/host_kernel_reference.h"
#include "xwdhost/load_scope.h"
#include "xwdpicture/picture.h"
#include "xwdpicture/pixel_description.h"

#include "pixel_description_c.h"

_Static_assert(_Generic(&xwdPictureDescribe, Status (*)(FileHandle, XwdPictureDescription*) : 1,
                        default : 0),
               "xwdPictureDescribe");
_Static_assert(_Generic(&xwdPictureDescriptionRelease, Status (*)(XwdPictureDescription*) : 1,
                        default : 0),
               "xwdPictureDescriptionRelease");
_Static_assert(_Generic(&xwdPictureNoteText, Status (*)(uint32_t, const char**) : 1, default : 0),
               "xwdPictureNoteText");
_Static_assert(_Generic(&xwdPictureRgbConverterCreate,
                        Status (*)(const XwdPictureDescription*, const XwdHostPaletteCopy*,
                                   XwdPictureRgbConverter**) : 1,
                        default : 0),
               "xwdPictureRgbConverterCreate");
_Static_assert(_Generic(&xwdPictureRgbConverterDestroy, Status (*)(XwdPictureRgbConverter*) : 1,
                        default : 0),
               "xwdPictureRgbConverterDestroy");
_Static_assert(_Generic(&xwdPictureRowToRgb,
                        Status (*)(const XwdPictureRgbConverter*, const uint8_t*, uint8_t*,
                                   uint64_t*) : 1,
                        default : 0),
               "xwdPictureRowToRgb");
_Static_assert(_Generic(&xwdPictureOpen,
                        Status (*)(const XwdModule*, const char*, XwdPicture**,
                                   XwdPictureError*) : 1,
                        default : 0),
               "xwdPictureOpen");
_Static_assert(_Generic(&xwdPictureLoadRgb,
                        Status (*)(XwdPicture*, const XwdPictureLimits*, uint8_t*, uint64_t,
                                   XwdPictureLoadResult*, XwdPictureError*) : 1,
                        default : 0),
               "xwdPictureLoadRgb");
_Static_assert(_Generic(&xwdPictureSaveRgb,
                        Status (*)(const XwdModule*, const XwdPictureRgbImage*, const char*,
                                   const XwdPictureSaveOptions*, const XwdPictureLimits*,
                                   XwdPictureSaveResult*, XwdPictureError*) : 1,
                        default : 0),
               "xwdPictureSaveRgb");
_Static_assert(_Generic(&xwdHostLoadScopeBegin,
                        Status (*)(FileHandle, const char*, const uint8_t*, uint64_t,
                                   XwdHostLoadScope**) : 1,
                        default : 0),
               "xwdHostLoadScopeBegin");
_Static_assert(sizeof(XwdPictureColorEntry) == 12, "colormap entries of 12 bytes");
_Static_assert(XWD_PICTURE_NAME_BYTES == 256 && XWD_PICTURE_PROBLEM_BYTES == 192 &&
                   XWD_PICTURE_MAX_COLORS == 65536,
               "sizes");

static int codesAsDocumented(void) {
  int failures = 0;
  failures += xwdPictureStatusTruncated != -103 || xwdPictureStatusInconsistentHeader != -105;
  failures += xwdPictureStatusImageTooLarge != -101 || xwdPictureStatusFileChanged != -108;
  failures += xwdPictureLayoutXYBitmap != 0 || xwdPictureLayoutXYPixmap != 1 ||
              xwdPictureLayoutZPixmap != 2;
  failures += xwdPictureStaticGray != 0 || xwdPictureGrayScale != 1 || xwdPictureStaticColor != 2;
  failures += xwdPicturePseudoColor != 3 || xwdPictureTrueColor != 4 || xwdPictureDirectColor != 5;
  failures += xwdPictureNoVisualClass != 0x7FFFFFFF;
  failures += xwdPictureNoteColoursWithoutColormap != 1 || xwdPictureNoteNoMasks != 2;
  failures += xwdPictureNoteNameCut != 4;
  return failures;
}

/* The file at path: a 2 x 1 ZPixmap of 16 bits, LSBFirst, masks 5-6-5, with
   the window name "c", as the caller wrote it. */
static int describeAndConvert(const char* path) {
  int failures = 0;
  XwdPictureDescription description;
  FileHandle file = hkOpen(path, hkOpenRead, hkPermissionRead);
  if (file == XWD_NO_FILE)
    return 100;
  failures += xwdPictureDescribe(file, &description) != statusOk;
  hkClose(file);
  if (failures)
    return failures;
  failures += description.formatCode != formatX11Dump;
  failures += description.layout != xwdPictureLayoutZPixmap || description.width != 2;
  failures += description.depth != 16 || description.bitsPerPixel != 16;
  failures += description.byteOrder != 0 || description.visualClass != xwdPictureTrueColor;
  failures += description.redMask != 0xF800 || description.blueMask != 0x1F;
  failures += description.deliveredRowBytes != 4 || description.problem[0] != '\0';
  failures += strcmp(description.windowName, "c") != 0;

  XwdPictureRgbConverter* converter = NULL;
  failures += xwdPictureRgbConverterCreate(&description, NULL, &converter) != statusOk;
  if (converter != NULL) {
    const uint8_t row[4] = {0x00, 0xF8, 0xE0, 0x07}; /* red, green */
    uint8_t rgb[6] = {0, 0, 0, 0, 0, 0};
    uint64_t undescribed = 0;
    failures += xwdPictureRowToRgb(converter, row, rgb, &undescribed) != statusOk;
    failures += rgb[0] != 0xFF || rgb[1] != 0 || rgb[2] != 0;
    failures += rgb[3] != 0 || rgb[4] != 0xFF || rgb[5] != 0;
    failures += undescribed != 0;
    failures += xwdPictureRgbConverterDestroy(converter) != statusOk;
  }
  const char* text = NULL;
  failures += xwdPictureNoteText(xwdPictureNoteNoMasks, &text) != statusOk || text == NULL;
  failures += xwdPictureDescriptionRelease(&description) != statusOk;
  return failures;
}

int xwdPixelDescriptionCFailures(const char* path) {
  return codesAsDocumented() + describeAndConvert(path);
}

/* The same file opened, checked and loaded through the picture library, as
   the README's example host does. */
int xwdPictureCFailures(const XwdModule* module, const char* path) {
  int failures = 0;
  XwdPicture* picture = NULL;
  XwdPictureError error;
  uint8_t rgb[6] = {0, 0, 0, 0, 0, 0};
  XwdPictureLoadResult result;
  char text[64];
  failures += xwdPictureOpen(module, path, &picture, &error) != statusOk;
  if (picture == NULL)
    return failures + 100;
  failures += xwdPictureCheck(picture, NULL, &error) != statusOk || error.message[0] != '\0';
  failures += xwdPictureLoadRgb(picture, NULL, rgb, 6, &result, &error) != statusOk;
  failures += rgb[0] != 0xFF || rgb[1] != 0 || rgb[4] != 0xFF || result.rowsDelivered != 1;
  failures += xwdPictureClose(picture) != statusOk;
  failures += xwdPictureStatusText(statusBadFormat, text, sizeof text) != statusOk;
  failures += strcmp(text, "bad format (-9)") != 0;
  return failures;
}

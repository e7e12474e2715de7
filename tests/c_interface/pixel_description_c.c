/* The host library's pixel description as a C11 host uses it: the header
   compiles as strict C, its functions have the types documented, and a file
   is described and one row turned into RGB from C. */
#include <stdint.h>
#include <string.h>

#include "xwdhost/host_kernel_reference.h"
#include "xwdhost/pixel_description.h"

#include "pixel_description_c.h"

/* Taking the address gives a function pointer whose whole type must match, down to the const of a
   pointed-to parameter. Otherwise default gives 0 and the build stops. */
_Static_assert(_Generic(&xwdHostDescribe, Status (*)(FileHandle, XwdHostPixelDescription*) : 1,
                        default : 0),
               "xwdHostDescribe");
_Static_assert(_Generic(&xwdHostDescriptionRelease, Status (*)(XwdHostPixelDescription*) : 1,
                        default : 0),
               "xwdHostDescriptionRelease");
_Static_assert(_Generic(&xwdHostNoteText, Status (*)(uint32_t, const char**) : 1, default : 0),
               "xwdHostNoteText");
_Static_assert(_Generic(&xwdHostRgbConverterCreate,
                        Status (*)(const XwdHostPixelDescription*, const XwdHostPaletteCopy*,
                                   XwdHostRgbConverter**) : 1,
                        default : 0),
               "xwdHostRgbConverterCreate");
_Static_assert(_Generic(&xwdHostRgbConverterDestroy, Status (*)(XwdHostRgbConverter*) : 1,
                        default : 0),
               "xwdHostRgbConverterDestroy");
_Static_assert(_Generic(&xwdHostRowToRgb,
                        Status (*)(const XwdHostRgbConverter*, const uint8_t*, uint8_t*,
                                   uint64_t*) : 1,
                        default : 0),
               "xwdHostRowToRgb");
_Static_assert(_Generic(&xwdHostLoadRgb,
                        Status (*)(FltLoadEntry, const char*, const XwdHostPixelDescription*,
                                   uint8_t*, uint64_t, XwdHostRgbLoad*) : 1,
                        default : 0),
               "xwdHostLoadRgb");
_Static_assert(sizeof(XwdHostColorEntry) == 12, "colormap entries of 12 bytes");
_Static_assert(XWD_HOST_NAME_BYTES == 256 && XWD_HOST_PROBLEM_BYTES == 192 &&
                   XWD_HOST_MAX_COLORS == 65536,
               "sizes");

static int codesAsDocumented(void) {
  int failures = 0;
  failures += xwdHostStatusTruncated != -103 || xwdHostStatusInconsistentHeader != -105;
  failures += xwdHostLayoutXYBitmap != 0 || xwdHostLayoutXYPixmap != 1 || xwdHostLayoutZPixmap != 2;
  failures += xwdHostStaticGray != 0 || xwdHostGrayScale != 1 || xwdHostStaticColor != 2;
  failures += xwdHostPseudoColor != 3 || xwdHostTrueColor != 4 || xwdHostDirectColor != 5;
  /* Lies far outside the classes 0 to 5, so it cannot be mistaken for one of them. */
  failures += xwdHostNoVisualClass != 0x7FFFFFFF;
  /* The note values 1, 2 and 4 are separate bits, so several notes fit in one number: 1 and 4
     together give 5. */
  failures += xwdHostNoteColoursWithoutColormap != 1 || xwdHostNoteNoMasks != 2;
  failures += xwdHostNoteNameCut != 4;
  return failures;
}

/* The file at path: a 2 x 1 ZPixmap of 16 bits, LSBFirst, masks 5-6-5, with
   the window name "c", as the caller wrote it. */
static int describeAndConvert(const char* path) {
  int failures = 0;
  XwdHostPixelDescription description;
  FileHandle file = hkOpen(path, hkOpenRead, hkPermissionRead);
  /* Nothing further can be checked without the file. 100 is more than the other checks can add up
     to, so this case stands out in the total. */
  if (file == XWD_NO_FILE)
    return 100;
  failures += xwdHostDescribe(file, &description) != statusOk;
  /* Closed before the result is looked at, so the handle is given back on failure too. The
     conversion below works from the description alone. */
  hkClose(file);
  /* The fields are compared only after a successful describe. */
  if (failures)
    return failures;
  failures += description.formatCode != formatX11Dump;
  failures += description.layout != xwdHostLayoutZPixmap || description.width != 2;
  failures += description.depth != 16 || description.bitsPerPixel != 16;
  failures += description.byteOrder != 0 || description.visualClass != xwdHostTrueColor;
  /* 5-6-5 puts red in the top five bits (0xF800) and blue in the lowest five (0x1F), which leaves
     0x07E0 for green. */
  failures += description.redMask != 0xF800 || description.blueMask != 0x1F;
  /* 2 pixels of 16 bits are 32 bits, or 4 bytes. */
  failures += description.deliveredRowBytes != 4 || description.problem[0] != '\0';
  failures += strcmp(description.windowName, "c") != 0;

  XwdHostRgbConverter* converter = NULL;
  failures += xwdHostRgbConverterCreate(&description, NULL, &converter) != statusOk;
  if (converter != NULL) {
    /* With the low byte first, 00 F8 reads as 0xF800, every red bit set, and E0 07 as 0x07E0,
       every green bit set. */
    const uint8_t row[4] = {0x00, 0xF8, 0xE0, 0x07}; /* red, green */
    uint8_t rgb[6] = {0, 0, 0, 0, 0, 0};
    uint64_t undescribed = 0;
    failures += xwdHostRowToRgb(converter, row, rgb, &undescribed) != statusOk;
    /* A full 5-bit field of 31 has to become 255; a plain shift left by 3 would give 248 and fail
       here. */
    failures += rgb[0] != 0xFF || rgb[1] != 0 || rgb[2] != 0;
    failures += rgb[3] != 0 || rgb[4] != 0xFF || rgb[5] != 0;
    failures += undescribed != 0;
    failures += xwdHostRgbConverterDestroy(converter) != statusOk;
  }
  const char* text = NULL;
  failures += xwdHostNoteText(xwdHostNoteNoMasks, &text) != statusOk || text == NULL;
  /* Comes last, after windowName has been compared and the converter made from this description is
     gone. */
  failures += xwdHostDescriptionRelease(&description) != statusOk;
  return failures;
}

int xwdPixelDescriptionCFailures(const char* path) {
  return codesAsDocumented() + describeAndConvert(path);
}

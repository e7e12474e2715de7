/* The interface headers as a C11 host includes them: every record, macro and
   declaration must compile as C and agree with the C++ side. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "xwdfilter/host_kernel.h"
#include "xwdfilter/host_records.h"
#include "xwdfilter/status.h"
#include "xwdfilter/xwdfilter.h"

#include "interface_c.h"

/* The entry points carry the types that hosts bind them by. */
_Static_assert(_Generic(&fltInfo, FltInfoEntry : 1, default : 0), "fltInfo");
/* The type of the operand selects the 1 only if it is compatible with FltLoadEntry. A changed
   return type or parameter falls to default, the assertion sees 0, and the build stops with the
   name as its message. */
_Static_assert(_Generic(&fltLoad, FltLoadEntry : 1, default : 0), "fltLoad");
_Static_assert(_Generic(&fltSave, FltSaveEntry : 1, default : 0), "fltSave");
_Static_assert(_Generic(&VRAX_Load, VraxLoadEntry : 1, default : 0), "VRAX_Load");
_Static_assert(sizeof(FileHandle) == 8 && sizeof(Status) == 4, "handle and status widths");
_Static_assert(sizeof(char16_t) == 2, "UTF-16 units");

/* Records at an odd address, filled and read back through the byte-copy macros. */
static int recordRoundTrips(void) {
  /* Writes known values through XWD_SET_FIELD, reads them back with XWD_GET_FIELD and then looks
     at single bytes in storage. The round trip alone would still pass if both macros used the same
     wrong offset; the byte checks catch that. */
  int failures = 0;
  /* The 8 spare bytes leave room for the shifts of 1 and 3 below. */
  unsigned char storage[sizeof(SaveRequest) + sizeof(ImageFileInfo) + 8];
  SaveRequest* save = (SaveRequest*)(void*)(storage + 1);
  /* Both records overlay the same storage, so the save checks have to finish before info is
     filled. */
  ImageFileInfo* info = (ImageFileInfo*)(void*)(storage + 3);
  /* Eight different bytes show which one lands where: 0x08 is the lowest and 0x01 the highest. */
  uint64_t paramIn = 0x0102030405060708u, paramOut = 0;
  uint32_t flagsIn = saveFlagFilter, flagsOut = 0;
  uint64_t sizeIn = 0xFEDCBA9876543210u, sizeOut = 0;
  const char16_t noneIn[5] = {'N', 'o', 'n', 'e', 0};
  char16_t noneOut[20];

  memset(storage, 0, sizeof storage);
  XWD_SET_FIELD(save, SaveRequest, convertParamB, &paramIn);
  XWD_SET_FIELD(save, SaveRequest, flags, &flagsIn);
  XWD_GET_FIELD(&paramOut, save, SaveRequest, convertParamB);
  XWD_GET_FIELD(&flagsOut, save, SaveRequest, flags);
  failures += paramOut != paramIn;
  failures += flagsOut != flagsIn;
  /* Little-endian at the literal offset. */
  failures += storage[1 + 0x24] != 0x08 || storage[1 + 0x24 + 7] != 0x01;
  /* 0x1000 is stored as 00 10 00 00, so its only nonzero byte is the second one of the field. */
  failures += storage[1 + 0x18 + 1] != 0x10;

  memset(storage, 0, sizeof storage);
  XWD_SET_FIELD(info, ImageFileInfo, dataSize, &sizeIn);
  XWD_GET_FIELD(&sizeOut, info, ImageFileInfo, dataSize);
  failures += sizeOut != sizeIn;
  failures += storage[3 + 0x41C] != 0x10;
  /* noneIn is 10 bytes with its terminator and the field is 40, so only the first 10 bytes are
     compared. noneOut has 20 units of 2 bytes to take the whole field. */
  memcpy((unsigned char*)info + offsetof(ImageFileInfo, compression), noneIn, sizeof noneIn);
  XWD_GET_FIELD(noneOut, info, ImageFileInfo, compression);
  failures += memcmp(noneOut, noneIn, sizeof noneIn) != 0;
  failures += XWD_FIELD_SIZE(ImageFileInfo, compression) != 40;
  return failures;
}

/* Each offset is a literal, so a reordered, resized or newly padded field adds to the count.
   Natural alignment would move some of them: rowCallback at 0x14 is 20, no multiple of 8, and
   would shift to 0x18. */
static int offsetsAsDocumented(void) {
  int failures = 0;
  failures += offsetof(InfoRequest, file) != 0x0C;
  failures += offsetof(InfoRequest, info) != 0x14;
  failures += offsetof(ImageFileInfo, formatCode) != 0x004;
  failures += offsetof(ImageFileInfo, width) != 0x408;
  failures += offsetof(ImageFileInfo, height) != 0x40C;
  failures += offsetof(ImageFileInfo, bitsPerPixel) != 0x410;
  failures += offsetof(ImageFileInfo, dataSize) != 0x41C;
  failures += offsetof(ImageFileInfo, compression) != 0x424;
  /* compression starts at 0x424 and takes 40 bytes (0x28), which ends exactly here at 0x44C. */
  failures += offsetof(ImageFileInfo, infoValueA) != 0x44C;
  failures += offsetof(ImageFileInfo, infoValueB) != 0x450;
  failures += offsetof(LoadRequest, fileName) != 0x00;
  failures += offsetof(LoadRequest, bitmap) != 0x08;
  failures += offsetof(LoadRequest, rowCallback) != 0x14;
  failures += offsetof(LoadRequest, userData) != 0x1C;
  failures += offsetof(LoadRequest, hostContext) != 0x48;
  failures += offsetof(SaveRequest, bitsPerPixel) != 0x10;
  failures += offsetof(SaveRequest, formatCode) != 0x14;
  failures += offsetof(SaveRequest, flags) != 0x18;
  failures += offsetof(SaveRequest, convertParamA) != 0x1C;
  failures += offsetof(SaveRequest, convertParamB) != 0x24;
  failures += offsetof(SaveRequest, prepareSave) != 0x3A8;
  failures += offsetof(SaveRequest, finishSave) != 0x3B0;
  failures += offsetof(SaveRequest, fetchSaveRow) != 0x3B8;
  failures += offsetof(HostBitmap, width) != 0x14;
  failures += offsetof(HostBitmap, height) != 0x18;
  failures += offsetof(HostBitmap, bitsPerPixel) != 0x1C;
  failures += offsetof(HostBitmap, bytesPerLine) != 0x20;
  failures += offsetof(HostBitmap, rowOrder) != 0x40;
  failures += offsetof(ConversionContext, colors) != 0x08;
  failures += offsetof(ColorQuad, red) != 2;
  return failures;
}

/* The codes on one line are joined with ||, so a line adds at most 1 however many of its codes
   differ. */
static int codesAsDocumented(void) {
  int failures = 0;
  failures += statusOk != 1 || statusNoMemory != -1 || statusWriteFailed != -5;
  failures += statusReadFailed != -7 || statusNoFileName != -8 || statusBadFormat != -9;
  failures += statusOpenFailed != -10 || statusNullArgument != -13 || statusCreateFailed != -14;
  failures += statusFormatUnsupported != -16 || statusBadBitsPerPixel != -27;
  failures += formatX10DumpAlt != 113 || formatX10Dump != 132 || formatX11Dump != 133;
  failures += rowFlagsBase != 0x23 || rowFlagFirst != 0x04 || rowFlagLast != 0x08;
  failures += saveFlagFilter != 0x1000 || rowOrderReversed != 4;
  failures += hkAllocNumber != 135 || hkModuleEntryNumber != 1402 || hkFreePaletteNumber != 108;
  failures += hkOpenRead != 0 || hkPermissionRead != 0x100;
  failures += hkOpenWriteCreate != 0x102 || hkPermissionWrite != 0x80;
  failures += XWD_NO_FILE != UINT64_MAX;
  return failures;
}

/* The services, declared in C, bind to the host's definitions by name and type. */
static int servicesLinkFromC(void) {
  /* Initialising a pointer of the exact type makes the compiler compare the signatures, and naming
     the service makes the linker find its definition. Services that are not called below are
     checked this way alone. */
  void* (*alloc)(uint64_t, uint64_t, int32_t, const char16_t*) = hkAlloc;
  int32_t (*release)(void*, int32_t, const char16_t*) = hkFree;
  FileHandle (*open)(const char*, int32_t, int32_t) = hkOpen;
  int32_t (*close)(FileHandle) = hkClose;
  int64_t (*seek)(FileHandle, int64_t, int32_t) = hkSeek;
  uint32_t (*read)(FileHandle, void*, uint32_t) = hkRead;
  uint32_t (*write)(FileHandle, const void*, uint32_t) = hkWrite;
  PaletteHandle (*grey)(int32_t) = hkGreyPalette;
  PaletteHandle (*fixed)(int32_t) = hkFixedPalette;
  PaletteHandle (*fromColors)(const ColorQuad*, int32_t) = hkPaletteFromColors;
  int32_t (*setPalette)(HostBitmap*, PaletteHandle, int32_t) = hkSetBitmapPalette;
  int32_t (*freePalette)(PaletteHandle, int32_t, const char16_t*) = hkFreePalette;
  intptr_t (*entry)(void*, uintptr_t, uintptr_t, uintptr_t) = hkModuleEntry;
  const char16_t path[] = {'c', 0};
  unsigned char byte = 0;
  int failures = 0;
  /* Asks for 2 items of 3 bytes and gives the block back at once, so the host is left with no live
     block from this check. */
  void* block = alloc(2, 3, __LINE__, path);
  failures += block == NULL;
  if (block)
    release(block, __LINE__, path);
  /* No file is open: every transfer comes back empty. */
  failures += read(XWD_NO_FILE, &byte, 1) != 0 || write(XWD_NO_FILE, &byte, 1) != 0;
  failures += seek(XWD_NO_FILE, 0, 0) != -1 || close(XWD_NO_FILE) != -1;
  (void)open, (void)grey, (void)fixed, (void)fromColors, (void)setPalette, (void)freePalette,
      (void)entry;
  return failures;
}

/* The + operator evaluates all four parts, so one that fails does not hide the others. The parts
   share no data, which matters because C leaves their order open. */
int xwdCInterfaceFailures(void) {
  return recordRoundTrips() + offsetsAsDocumented() + codesAsDocumented() + servicesLinkFromC();
}

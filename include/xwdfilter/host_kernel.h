/* Host kernel services that the XWD filter module imports.

   They stay undefined in the module and are bound by the dynamic loader to the
   host: symbols of the host executable (linked with --export-dynamic) or of a
   host kernel library loaded with RTLD_GLOBAL before the module. The numbers
   are the ordinals of an import by number, for a Windows import library. */
#ifndef XWDFILTER_HOST_KERNEL_H
#define XWDFILTER_HOST_KERNEL_H

#include <stdint.h>

#include "xwdfilter/host_records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum HostKernelServiceNumber {
  hkAllocNumber = 135,
  hkFreeNumber = 137,
  hkOpenNumber = 184,
  hkCloseNumber = 183,
  hkSeekNumber = 187,
  hkReadNumber = 185,
  hkWriteNumber = 188,
  hkGreyPaletteNumber = 43,
  hkFixedPaletteNumber = 42,
  hkPaletteFromColorsNumber = 46,
  hkSetBitmapPaletteNumber = 216,
  hkFreePaletteNumber = 108,
  hkModuleEntryNumber = 1402
};

/* hkOpen modes and permissions as the filter passes them. */
enum HostOpenMode {
  hkOpenRead = 0,            /* with hkPermissionRead */
  hkOpenWriteCreate = 0x102, /* with hkPermissionWrite */
  hkPermissionRead = 0x100,
  hkPermissionWrite = 0x80
};

/* count x size bytes, or null; the contents are not cleared. `file` is the
   caller's source path as zero-terminated UTF-16. */
void* hkAlloc(uint64_t count, uint64_t size, int32_t line, const char16_t* file);
int32_t hkFree(void* block, int32_t line, const char16_t* file);
FileHandle hkOpen(const char* name, int32_t mode, int32_t permission);
int32_t hkClose(FileHandle file);
/* origin 0: from the start of the file. */
int64_t hkSeek(FileHandle file, int64_t offset, int32_t origin);
uint32_t hkRead(FileHandle file, void* buffer, uint32_t count);
uint32_t hkWrite(FileHandle file, const void* buffer, uint32_t count);
PaletteHandle hkGreyPalette(int32_t bitsPerPixel);
PaletteHandle hkFixedPalette(int32_t bitsPerPixel);
PaletteHandle hkPaletteFromColors(const ColorQuad* colors, int32_t count);
/* The bitmap keeps its own copy; the palette may be freed at once. */
int32_t hkSetBitmapPalette(HostBitmap* bitmap, PaletteHandle palette, int32_t count);
int32_t hkFreePalette(PaletteHandle palette, int32_t line, const char16_t* file);
intptr_t hkModuleEntry(void* entry, uintptr_t b, uintptr_t c, uintptr_t d);

#ifdef __cplusplus
}
#endif

#endif

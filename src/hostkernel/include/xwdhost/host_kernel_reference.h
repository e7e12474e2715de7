/* The reference host kernel: the services the XWD filter imports, for real use.
   Linking this library (or loading it with RTLD_GLOBAL) before the module binds
   the module's hk* imports to it. Besides the services it offers the host side
   of a bitmap: a HostBitmap with its own row storage and palette copy, a
   RowCallback that stores rows into it, and save callbacks for a bitmap that is
   already at the depth to write. docs/host-kernel.md gives what every service
   does for every argument. The library keeps no global state apart from the
   thread's open load scope (xwdhost/load_scope.h): requests may run on several
   threads at once, each with its own files, palettes and bitmaps. */
#ifndef XWDHOST_HOST_KERNEL_REFERENCE_H
#define XWDHOST_HOST_KERNEL_REFERENCE_H

#include <stdint.h>

#include "xwdfilter/xwdfilter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A bitmap of height rows of bytesPerLine bytes each, cleared, with no palette
   and rowOrder 0. The HostBitmap record's fields are set from the arguments.
   statusNoMemory when the storage cannot be had, statusBadFormat for a
   negative size, statusNullArgument for no out-pointer; *bitmap is null on
   every failure. Only bitmaps made here may be handed to the services. */
Status xwdHostBitmapCreate(int32_t width, int32_t height, int32_t bitsPerPixel,
                           int32_t bytesPerLine, HostBitmap** bitmap);
Status xwdHostBitmapDestroy(HostBitmap* bitmap);
/* Row storage, bytesPerLine bytes for each row, rows one after another. */
uint8_t* xwdHostBitmapPixels(HostBitmap* bitmap);
Status xwdHostBitmapSetRowOrder(HostBitmap* bitmap, int32_t rowOrder);

/* What hkSetBitmapPalette left with the bitmap. */
typedef struct XwdHostPaletteCopy {
  int32_t hasPalette; /* 0 when the bitmap was given none, or never told */
  int32_t entryCount; /* the count the filter passed */
  int32_t colorCount; /* colours the palette object held, at most 256 */
  ColorQuad colors[256];
} XwdHostPaletteCopy;
Status xwdHostBitmapPalette(const HostBitmap* bitmap, XwdHostPaletteCopy* copy);
/* For a host that builds a bitmap to save: its colour table. */
Status xwdHostBitmapSetPalette(HostBitmap* bitmap, const ColorQuad* colors, int32_t count);

/* A RowCallback that copies min(bytesPerLine, rowBytes) bytes of each row into
   the bitmap's row rowIndex, where rowBytes is passed as userData (0: the
   bitmap's bytesPerLine). The reader's row length is the host's to know.
   A row outside the bitmap gives statusBadFormat, which stops the load. */
Status xwdHostStoreRow(uint64_t hostContext, HostBitmap* bitmap, const uint8_t* row, uint32_t flags,
                       int32_t rowIndex, int32_t rowCount, uint64_t userData);

/* Save callbacks for a source bitmap already at the depth asked for: the
   converted bitmap is the source itself, the colour table is the source's
   palette, each row is copied from the source. Any other depth gives
   statusBadBitsPerPixel with the three pointers null. Finish releases what
   prepare made and sets the three pointers to null. */
Status xwdHostPrepareSaveAsIs(HostBitmap* source, HostBitmap** convertedBitmap,
                              int32_t bitsPerPixel, uint32_t* flags, uint8_t** rowBuffer,
                              int32_t one, uint64_t convertParamA, uint64_t convertParamB,
                              ConversionContext** conversionContext);
Status xwdHostFetchRowAsIs(HostBitmap* source, HostBitmap* convertedBitmap, uint8_t* rowBuffer,
                           int32_t rowIndex, int32_t rowCount, uint32_t flags,
                           uint64_t convertParamA, uint64_t convertParamB,
                           ConversionContext* conversionContext);
Status xwdHostFinishSaveAsIs(HostBitmap* source, HostBitmap** convertedBitmap, uint32_t* flags,
                             uint8_t** rowBuffer, ConversionContext** conversionContext);

/* Builds the filter's request records for the host: every byte cleared, then
   each field copied in at its offset. */
Status xwdHostLoadRequestInit(LoadRequest* request, const char* fileName, HostBitmap* bitmap,
                              RowCallback rowCallback, uint64_t userData, uint64_t hostContext);
Status xwdHostSaveRequestInit(SaveRequest* request, const char* fileName, HostBitmap* source,
                              int32_t bitsPerPixel, int32_t formatCode, PrepareSave prepareSave,
                              FetchSaveRow fetchSaveRow, FinishSave finishSave);

#ifdef __cplusplus
}
#endif

#endif

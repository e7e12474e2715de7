/* Records and callbacks exchanged between the XWD filter module and its host.

   Every record is packed and little-endian; only the named fields are the
   filter's business, every other byte (the reserved arrays) belongs to the host,
   as does each record's total size. Pointers, handles and callbacks are 8 bytes.
   Several fields sit at offsets that are not multiples of their width, so code
   must not form pointers to them: read and write them through
   XWD_GET_FIELD / XWD_SET_FIELD, which copy bytes. */
#ifndef XWDFILTER_HOST_RECORDS_H
#define XWDFILTER_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#include "xwdfilter/status.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host's file handle; all ones means that opening failed. */
typedef uint64_t FileHandle;
#define XWD_NO_FILE ((FileHandle)UINT64_MAX)

typedef struct HostPalette* PaletteHandle;

/* One colour exchanged with the host in both directions. */
typedef struct ColorQuad {
  uint8_t blue;     /* byte 0 */
  uint8_t green;    /* byte 1 */
  uint8_t red;      /* byte 2 */
  uint8_t reserved; /* byte 3: 0 from the readers, ignored by the writers */
} ColorQuad;

typedef struct HostBitmap HostBitmap;
typedef struct ConversionContext ConversionContext;

typedef Status (*RowCallback)(uint64_t hostContext, HostBitmap* bitmap, const uint8_t* row,
                              uint32_t flags, int32_t rowIndex, int32_t rowCount,
                              uint64_t userData);
typedef Status (*PrepareSave)(HostBitmap* source, HostBitmap** convertedBitmap,
                              int32_t bitsPerPixel, uint32_t* flags, uint8_t** rowBuffer,
                              int32_t one, uint64_t convertParamA, uint64_t convertParamB,
                              ConversionContext** conversionContext);
typedef Status (*FetchSaveRow)(HostBitmap* source, HostBitmap* convertedBitmap, uint8_t* rowBuffer,
                               int32_t rowIndex, int32_t rowCount, uint32_t flags,
                               uint64_t convertParamA, uint64_t convertParamB,
                               ConversionContext* conversionContext);
typedef Status (*FinishSave)(HostBitmap* source, HostBitmap** convertedBitmap, uint32_t* flags,
                             uint8_t** rowBuffer, ConversionContext** conversionContext);

#pragma pack(push, 1)

/* Filled by fltInfo, on success only. */
typedef struct ImageFileInfo {
  uint8_t hostReserved0[0x004];
  int32_t formatCode; /* 0x004: 133 version 7, 132 version 6 */
  uint8_t hostReserved1[0x408 - 0x008];
  int32_t width;        /* 0x408: pixels per row */
  int32_t height;       /* 0x40C: rows */
  int32_t bitsPerPixel; /* 0x410: the file's depth */
  uint8_t hostReserved2[0x41C - 0x414];
  uint64_t dataSize;        /* 0x41C: bytes of image data */
  char16_t compression[20]; /* 0x424: UTF-16, zero-terminated */
  int32_t infoValueA;       /* 0x44C: 1 */
  int32_t infoValueB;       /* 0x450: 1 */
} ImageFileInfo;

/* Passed to fltInfo. */
typedef struct InfoRequest {
  uint8_t hostReserved0[0x0C];
  FileHandle file;     /* 0x0C: opened by the host; the filter leaves it open */
  ImageFileInfo* info; /* 0x14: where fltInfo reports */
} InfoRequest;

/* Passed to fltLoad; the filter never writes it. */
typedef struct LoadRequest {
  const char* fileName; /* 0x00: null means no name */
  HostBitmap* bitmap;   /* 0x08: only handed on */
  uint8_t hostReserved0[0x14 - 0x10];
  RowCallback rowCallback; /* 0x14 */
  uint64_t userData;       /* 0x1C: last argument of rowCallback */
  uint8_t hostReserved1[0x48 - 0x24];
  uint64_t hostContext; /* 0x48: first argument of rowCallback */
} LoadRequest;

/* Passed to fltSave; the filter writes flags only. */
typedef struct SaveRequest {
  const char* fileName;   /* 0x00: file to create */
  HostBitmap* bitmap;     /* 0x08: source bitmap */
  int32_t bitsPerPixel;   /* 0x10: depth to write */
  int32_t formatCode;     /* 0x14: 113, 132 or 133 */
  uint32_t flags;         /* 0x18: shared with the save callbacks */
  uint64_t convertParamA; /* 0x1C: handed to prepareSave and fetchSaveRow */
  uint64_t convertParamB; /* 0x24: likewise */
  uint8_t hostReserved0[0x3A8 - 0x2C];
  PrepareSave prepareSave;   /* 0x3A8 */
  FinishSave finishSave;     /* 0x3B0 */
  FetchSaveRow fetchSaveRow; /* 0x3B8 */
} SaveRequest;

/* The host's bitmap; the filter only reads these fields. */
struct HostBitmap {
  uint8_t hostReserved0[0x14];
  int32_t width;        /* 0x14 */
  int32_t height;       /* 0x18 */
  int32_t bitsPerPixel; /* 0x1C */
  int32_t bytesPerLine; /* 0x20 */
  uint8_t hostReserved1[0x40 - 0x24];
  int32_t rowOrder; /* 0x40: rowOrderReversed fetches rows last to first */
};

/* Owned by the host's save callbacks; the filter reads only the colour table. */
struct ConversionContext {
  uint8_t hostReserved0[8];
  ColorQuad colors[256]; /* 0x08: entry i of a depth of at most 8 bits */
};

#pragma pack(pop)

enum RowFlag {
  rowFlagsBase = 0x23, /* in the flags of every RowCallback call */
  rowFlagFirst = 0x04, /* added for row index 0 */
  rowFlagLast = 0x08   /* added for the last row */
};

enum SaveConstant {
  saveFlagFilter = 0x1000, /* set in SaveRequest.flags before any save callback */
  rowOrderReversed = 4     /* HostBitmap.rowOrder of a bitmap fetched last to first */
};

/* Byte copies in and out of a record field, safe at any offset.
   XWD_GET_FIELD(&value, record, Record, field) and the reverse. */
#define XWD_FIELD_SIZE(Record, field) sizeof(((Record*)0)->field)
#define XWD_GET_FIELD(out, record, Record, field)                         \
  memcpy((out), (const unsigned char*)(record) + offsetof(Record, field), \
         XWD_FIELD_SIZE(Record, field))
#define XWD_SET_FIELD(record, Record, field, in) \
  memcpy((unsigned char*)(record) + offsetof(Record, field), (in), XWD_FIELD_SIZE(Record, field))

#ifdef __cplusplus
#define XWD_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define XWD_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* The layout binds byte for byte. */
XWD_STATIC_ASSERT(sizeof(ColorQuad) == 4, "ColorQuad");
XWD_STATIC_ASSERT(offsetof(ImageFileInfo, formatCode) == 0x004, "ImageFileInfo.formatCode");
XWD_STATIC_ASSERT(offsetof(ImageFileInfo, width) == 0x408, "ImageFileInfo.width");
XWD_STATIC_ASSERT(offsetof(ImageFileInfo, height) == 0x40C, "ImageFileInfo.height");
XWD_STATIC_ASSERT(offsetof(ImageFileInfo, bitsPerPixel) == 0x410, "ImageFileInfo.bitsPerPixel");
XWD_STATIC_ASSERT(offsetof(ImageFileInfo, dataSize) == 0x41C, "ImageFileInfo.dataSize");
XWD_STATIC_ASSERT(offsetof(ImageFileInfo, compression) == 0x424, "ImageFileInfo.compression");
XWD_STATIC_ASSERT(offsetof(ImageFileInfo, infoValueA) == 0x44C, "ImageFileInfo.infoValueA");
XWD_STATIC_ASSERT(offsetof(ImageFileInfo, infoValueB) == 0x450, "ImageFileInfo.infoValueB");
XWD_STATIC_ASSERT(offsetof(InfoRequest, file) == 0x0C, "InfoRequest.file");
XWD_STATIC_ASSERT(offsetof(InfoRequest, info) == 0x14, "InfoRequest.info");
XWD_STATIC_ASSERT(offsetof(LoadRequest, fileName) == 0x00, "LoadRequest.fileName");
XWD_STATIC_ASSERT(offsetof(LoadRequest, bitmap) == 0x08, "LoadRequest.bitmap");
XWD_STATIC_ASSERT(offsetof(LoadRequest, rowCallback) == 0x14, "LoadRequest.rowCallback");
XWD_STATIC_ASSERT(offsetof(LoadRequest, userData) == 0x1C, "LoadRequest.userData");
XWD_STATIC_ASSERT(offsetof(LoadRequest, hostContext) == 0x48, "LoadRequest.hostContext");
XWD_STATIC_ASSERT(offsetof(SaveRequest, fileName) == 0x00, "SaveRequest.fileName");
XWD_STATIC_ASSERT(offsetof(SaveRequest, bitmap) == 0x08, "SaveRequest.bitmap");
XWD_STATIC_ASSERT(offsetof(SaveRequest, bitsPerPixel) == 0x10, "SaveRequest.bitsPerPixel");
XWD_STATIC_ASSERT(offsetof(SaveRequest, formatCode) == 0x14, "SaveRequest.formatCode");
XWD_STATIC_ASSERT(offsetof(SaveRequest, flags) == 0x18, "SaveRequest.flags");
XWD_STATIC_ASSERT(offsetof(SaveRequest, convertParamA) == 0x1C, "SaveRequest.convertParamA");
XWD_STATIC_ASSERT(offsetof(SaveRequest, convertParamB) == 0x24, "SaveRequest.convertParamB");
XWD_STATIC_ASSERT(offsetof(SaveRequest, prepareSave) == 0x3A8, "SaveRequest.prepareSave");
XWD_STATIC_ASSERT(offsetof(SaveRequest, finishSave) == 0x3B0, "SaveRequest.finishSave");
XWD_STATIC_ASSERT(offsetof(SaveRequest, fetchSaveRow) == 0x3B8, "SaveRequest.fetchSaveRow");
XWD_STATIC_ASSERT(offsetof(HostBitmap, width) == 0x14, "HostBitmap.width");
XWD_STATIC_ASSERT(offsetof(HostBitmap, height) == 0x18, "HostBitmap.height");
XWD_STATIC_ASSERT(offsetof(HostBitmap, bitsPerPixel) == 0x1C, "HostBitmap.bitsPerPixel");
XWD_STATIC_ASSERT(offsetof(HostBitmap, bytesPerLine) == 0x20, "HostBitmap.bytesPerLine");
XWD_STATIC_ASSERT(offsetof(HostBitmap, rowOrder) == 0x40, "HostBitmap.rowOrder");
XWD_STATIC_ASSERT(offsetof(ConversionContext, colors) == 0x08, "ConversionContext.colors");
XWD_STATIC_ASSERT(sizeof(void*) == 8, "pointers in the records are 8 bytes wide");

#ifdef __cplusplus
}
#endif

#endif

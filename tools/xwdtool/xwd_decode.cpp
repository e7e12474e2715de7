#include "xwd_decode.h"

#include <cstring>
#include <fstream>

#include "pixel_conventions.h"
#include "status_names.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdtool {

namespace {

uint32_t bigEndian32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// What the version 7 header says of the rows the module delivers, which
// fltInfo does not report.
struct X11RowFacts {
  int32_t pixmapFormat = -1;
  uint32_t bytesPerLine = 0;
};

Status readX11RowFacts(const char* path, X11RowFacts* facts) {
  unsigned char header[100];
  std::ifstream file(path, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(header), sizeof header))
    return statusReadFailed;
  const uint32_t format = bigEndian32(header + 8);
  facts->pixmapFormat = format <= 2 ? int32_t(format) : -1;
  facts->bytesPerLine = bigEndian32(header + 48);
  return statusOk;
}

// The host copies rowBytes of every delivered row; a header whose rows are
// shorter than the report implies (a plane layout whose bytes_per_line is
// longer than its merged rows, say) is refused rather than read beyond.
Status checkX11Delivery(const X11RowFacts& facts, const PixelLayout& layout) {
  if (facts.pixmapFormat < 0)
    return statusOk;  // the module refuses it before any row
  const uint64_t delivered = facts.pixmapFormat == 1
                                 ? uint64_t(layout.depth) * ((uint64_t(layout.width) + 31) / 32 * 4)
                                 : facts.bytesPerLine;
  if (layout.rowBytes > delivered)
    return statusInconsistentHeader;
  // dataSize is bytes_per_line x height modulo 2^32: a row length that is not
  // bytes_per_line means the product wrapped, over 4 GiB of image.
  if (facts.pixmapFormat != 1 && layout.rowBytes != facts.bytesPerLine)
    return statusImageTooLarge;
  if (layout.depth > 1 && layout.planeLayout != (facts.pixmapFormat == 1))
    return statusInconsistentHeader;
  return statusOk;
}

}  // namespace

int32_t describeXwd(const XwdModule& module, const char* path, XwdInfo* info) {
  if (module.info == nullptr || path == nullptr || info == nullptr)
    return statusNullArgument;
  FileHandle file = hkOpen(path, hkOpenRead, hkPermissionRead);
  if (file == XWD_NO_FILE)
    return statusOpenFailed;
  ImageFileInfo report;
  std::memset(&report, 0, sizeof report);
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  ImageFileInfo* reportAddress = &report;
  XWD_SET_FIELD(&request, InfoRequest, file, &file);
  XWD_SET_FIELD(&request, InfoRequest, info, &reportAddress);
  const Status status = module.info(&request);
  hkClose(file);
  if (status != statusOk)
    return status;

  XwdInfo found;
  XWD_GET_FIELD(&found.formatCode, &report, ImageFileInfo, formatCode);
  XWD_GET_FIELD(&found.width, &report, ImageFileInfo, width);
  XWD_GET_FIELD(&found.height, &report, ImageFileInfo, height);
  XWD_GET_FIELD(&found.bitsPerPixel, &report, ImageFileInfo, bitsPerPixel);
  XWD_GET_FIELD(&found.dataSize, &report, ImageFileInfo, dataSize);
  char16_t name[20];
  XWD_GET_FIELD(name, &report, ImageFileInfo, compression);
  for (size_t k = 0; k < 20 && name[k] != 0; ++k)
    found.compression[k] = name[k] >= 0x20 && name[k] < 0x7F ? char(name[k]) : '?';
  *info = found;
  return statusOk;
}

int32_t decodeXwd(const XwdModule& module, const char* path, RgbImage* image, XwdInfo* info) {
  if (module.load == nullptr || image == nullptr)
    return statusNullArgument;
  XwdInfo found;
  Status status = describeXwd(module, path, &found);
  if (status != statusOk)
    return status;
  if (info != nullptr)
    *info = found;
  X11RowFacts facts;
  if (found.formatCode == formatX11Dump) {
    status = readX11RowFacts(path, &facts);
    if (status != statusOk)
      return status;
  }
  PixelLayout layout;
  status = choosePixelLayout(found, facts.pixmapFormat, &layout);
  if (status == statusOk && found.formatCode == formatX11Dump)
    status = checkX11Delivery(facts, layout);
  if (status != statusOk)
    return status;

  HostBitmap* bitmap = nullptr;
  status = xwdHostBitmapCreate(int32_t(layout.width), int32_t(layout.height),
                               int32_t(layout.bitsPerPixel), int32_t(layout.rowBytes), &bitmap);
  if (status != statusOk)
    return status;
  // The reader's row length travels as userData, so the store copies exactly
  // the delivered row into each bitmap row: no allocation per row.
  LoadRequest request;
  status = xwdHostLoadRequestInit(&request, path, bitmap, xwdHostStoreRow, layout.rowBytes, 0);
  if (status == statusOk)
    status = module.load(&request);
  if (status == statusOk) {
    XwdHostPaletteCopy palette;
    status = xwdHostBitmapPalette(bitmap, &palette);
    if (status == statusOk)
      status = rowsToRgb(layout, palette, xwdHostBitmapPixels(bitmap), image);
  }
  xwdHostBitmapDestroy(bitmap);
  return status;
}

}  // namespace xwdtool

/*
 * Reports a dump's dimensions, depth, format and data size from its header alone, without reading
 * pixels. The version detected first picks one of two describe functions, which reads that
 * version's header and reduces it to a common InfoValues. The host's record is filled only after
 * all of this has succeeded, so a failure leaves it untouched.
 */
#include <cstring>

#include "detect_dump_version.h"
#include "dump_records.h"
#include "export.h"
#include "record_access.h"
#include "xwdfilter/xwdfilter.h"

namespace {

struct InfoValues {
  int32_t formatCode;
  uint32_t width;
  uint32_t height;
  uint32_t bitsPerPixel;
  uint64_t dataSize;
};

Status describeX11(FileHandle file, InfoValues* values) {
  xwd::X11DumpHeader header;
  if (hkRead(file, &header, xwd::x11HeaderBytes) != xwd::x11HeaderBytes)
    return statusReadFailed;
  // Until this call header holds the raw file bytes, so no field may be used before it succeeds.
  Status status = xwd::swapX11Header(&header);
  if (status != statusOk)
    return status;
  // In 64 bits: the field is that wide, and a 4 GiB image must not wrap.
  *values = {formatX11Dump, header.pixmap_width, header.pixmap_height, header.pixmap_depth,
             uint64_t{header.bytes_per_line} * header.pixmap_height};
  return statusOk;
}

Status describeX10(FileHandle file, InfoValues* values) {
  xwd::X10DumpHeader header;
  if (hkRead(file, &header, xwd::x10HeaderBytes) != xwd::x10HeaderBytes)
    return statusReadFailed;
  Status status = xwd::swapX10Header(&header);
  if (status != statusOk)
    return status;
  // The row length as the version 6 reader forms it, modulo 2^32.
  uint32_t bits = uint32_t(header.display_planes) * uint32_t(header.pixmap_width) + 31u;
  // Rounds up to whole 32-bit units: 1 plane of 33 pixels gives bits = 64, hence 8 bytes.
  uint32_t rowBytes = bits / 32 * 4;
  *values = {formatX10Dump, uint32_t(header.pixmap_width), uint32_t(header.pixmap_height),
             uint32_t(header.display_planes), uint64_t{rowBytes} * uint32_t(header.pixmap_height)};
  return statusOk;
}

}  // namespace

XWD_EXPORT Status fltInfo(InfoRequest* request) {
  FileHandle file = XWD_LOAD(request, InfoRequest, file);
  uint32_t version = 0;
  Status status = xwd::detectDumpVersion(file, &version);
  if (status != statusOk)
    return status;
  // Detection has consumed eight bytes that belong to the header, and the describe functions read
  // from the current position.
  hkSeek(file, 0, 0);
  InfoValues values{};
  status = version == 7 ? describeX11(file, &values) : describeX10(file, &values);
  if (status != statusOk)
    return status;

  ImageFileInfo* info = XWD_LOAD(request, InfoRequest, info);
  XWD_STORE(info, ImageFileInfo, formatCode, values.formatCode);
  XWD_STORE(info, ImageFileInfo, width, int32_t(values.width));
  XWD_STORE(info, ImageFileInfo, height, int32_t(values.height));
  XWD_STORE(info, ImageFileInfo, bitsPerPixel, int32_t(values.bitsPerPixel));
  XWD_STORE(info, ImageFileInfo, dataSize, values.dataSize);
  // Five of the field's twenty units are written; those after the terminator keep what the host
  // had there.
  const char16_t none[5] = {u'N', u'o', u'n', u'e', 0};
  std::memcpy(reinterpret_cast<unsigned char*>(info) + offsetof(ImageFileInfo, compression), none,
              sizeof none);
  XWD_STORE(info, ImageFileInfo, infoValueA, int32_t{1});
  XWD_STORE(info, ImageFileInfo, infoValueB, int32_t{1});
  return statusOk;
}

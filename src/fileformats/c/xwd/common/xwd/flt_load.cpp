#include "detect_dump_version.h"
#include "dump_readers.h"
#include "dump_records.h"
#include "entry_source.h"
#include "export.h"
#include "record_access.h"
#include "xwdfilter/xwdfilter.h"

namespace {

// Colormap entries a version 7 header may carry. Screens deeper than 8 bits
// write one entry per channel level: 1024 at depth 30. No palette is made
// from them there, but the file is valid and the host reads them.
uint32_t maxX11Colors(const xwd::X11DumpHeader& h) {
  return h.pixmap_depth > 8 ? 65536 : 256;
}

// The only checks a version 7 header passes before its reader sees it; every
// field is taken as unsigned.
bool acceptX11(const xwd::X11DumpHeader& h) {
  return h.header_size >= 100 && h.file_version == 7 && h.bytes_per_line >= 1 &&
         h.pixmap_width >= 1 && h.pixmap_height >= 1 && h.ncolors <= maxX11Colors(h) &&
         (h.bitmap_pad == 8 || h.bitmap_pad == 16 || h.bitmap_pad == 32) && h.pixmap_format <= 2;
}

// Version 6: the signedness of each comparison is part of the test.
bool acceptX10(const xwd::X10DumpHeader& h) {
  return h.header_size >= 40 && h.file_version == 6 && h.display_planes <= 8 &&
         h.pixmap_width >= 1 && h.pixmap_height >= 1 && h.window_ncolors <= 256 &&
         h.pixmap_format <= 1;
}

// Reads the header into block from the start of the file, converts and tests
// it, and hands the file to the reader of its version.
Status loadVersion(uint32_t version, void* block, FileHandle file, const LoadRequest* request) {
  const uint32_t size = version == 7 ? xwd::x11HeaderBytes : xwd::x10HeaderBytes;
  hkSeek(file, 0, 0);
  if (hkRead(file, block, size) != size)
    return statusReadFailed;
  if (version == 7) {
    auto* header = static_cast<xwd::X11DumpHeader*>(block);
    Status status = xwd::swapX11Header(header);
    if (status != statusOk)
      return status;
    if (!acceptX11(*header))
      return statusBadFormat;
    return xwd::readX11Dump(header, file, request);
  }
  auto* header = static_cast<xwd::X10DumpHeader*>(block);
  Status status = xwd::swapX10Header(header);
  if (status != statusOk)
    return status;
  if (!acceptX10(*header))
    return statusBadFormat;
  return xwd::readX10Dump(header, file, request);
}

}  // namespace

XWD_EXPORT Status fltLoad(LoadRequest* request) {
  const char* name = XWD_LOAD(request, LoadRequest, fileName);
  if (!name)
    return statusNoFileName;
  FileHandle file = hkOpen(name, hkOpenRead, hkPermissionRead);
  if (file == XWD_NO_FILE)
    return statusOpenFailed;

  uint32_t version = 0;
  Status status = xwd::detectDumpVersion(file, &version);
  if (status != statusOk) {
    hkClose(file);
    return status;
  }
  void* block = XWD_ENTRY_ALLOC(1, version == 7 ? xwd::x11HeaderBytes : xwd::x10HeaderBytes);
  if (!block) {
    hkClose(file);
    return statusNoMemory;
  }
  status = loadVersion(version, block, file, request);
  // The file is closed before the block it was read into is freed.
  hkClose(file);
  XWD_ENTRY_FREE(block);
  return status;
}

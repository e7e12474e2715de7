#include "detect_dump_version.h"
#include "dump_readers.h"
#include "dump_records.h"
#include "entry_source.h"
#include "export.h"
#include "header_checks.h"
#include "record_access.h"
#include "xwdfilter/xwdfilter.h"

namespace {

// Converts and checks the header in block, then hands the file to the reader
// of its version with what the check derived.
template <typename Header>
Status readHeader(void* block, FileHandle file, const LoadRequest* request, Status (*swap)(Header*),
                  Status (*check)(const Header*, xwd::DumpGeometry*),
                  Status (*read)(const Header*, const xwd::DumpGeometry&, FileHandle,
                                 const LoadRequest*)) {
  auto* header = static_cast<Header*>(block);
  Status status = swap(header);
  if (status != statusOk)
    return status;
  xwd::DumpGeometry geometry;
  status = check(header, &geometry);
  if (status != statusOk)
    return status;
  return read(header, geometry, file, request);
}

// Reads the header into block from the start of the file and hands it on.
Status loadVersion(uint32_t version, void* block, FileHandle file, const LoadRequest* request) {
  const uint32_t size = version == 7 ? xwd::x11HeaderBytes : xwd::x10HeaderBytes;
  hkSeek(file, 0, 0);
  if (hkRead(file, block, size) != size)
    return statusReadFailed;
  if (version == 7)
    return readHeader<xwd::X11DumpHeader>(block, file, request, xwd::swapX11Header,
                                          xwd::checkX11Header, xwd::readX11Dump);
  return readHeader<xwd::X10DumpHeader>(block, file, request, xwd::swapX10Header,
                                        xwd::checkX10Header, xwd::readX10Dump);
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

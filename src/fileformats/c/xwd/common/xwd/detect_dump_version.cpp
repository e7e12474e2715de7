/*
 * Classifies a dump by two big-endian words, accepting a version number only when the header size
 * reaches that version's minimum.
 */
#include "detect_dump_version.h"

#include "xwdfilter/host_kernel.h"

namespace xwd {

namespace {
uint32_t bigEndian32(const unsigned char* b) {
  // Widened before the shift: a byte of 0x80 or more moved up 24 bits would not fit in an int.
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}
}  // namespace

Status detectDumpVersion(FileHandle file, uint32_t* version) {
  unsigned char headerSize[4];
  unsigned char fileVersion[4];
  hkSeek(file, 0, 0);
  if (hkRead(file, headerSize, 4) != 4)
    return statusReadFailed;
  if (hkRead(file, fileVersion, 4) != 4)
    return statusReadFailed;
  uint32_t size = bigEndian32(headerSize);
  uint32_t number = bigEndian32(fileVersion);
  // Version 7 first: a 100-byte header saying 6 is still version 6.
  if (size >= 100 && number == 7) {
    *version = 7;
  } else if (size >= 40 && number == 6) {
    *version = 6;
  } else {
    // A version 7 dump with a header size of 99 ends here, and *version stays unwritten.
    return statusBadFormat;
  }
  return statusOk;
}

}  // namespace xwd

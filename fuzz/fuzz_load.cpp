// fltInfo, then fltLoad, on the input as an in-memory file. Checks what the
// host can see: the info record is written only on success, rows arrive in
// order with the right flags and are read to their last byte, no row follows
// a failure, and nothing is left held.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_kernel.h"
#include "xwdfilter/xwdfilter.h"

namespace {

const char* const inputName = "input.xwd";

// Reads a big-endian value, or 0 where the input is too short, so a cut-off header fails the size
// and version tests instead of reading past the end.
uint32_t big32(const uint8_t* data, size_t size, size_t offset) {
  if (offset + 4 > size)
    return 0;
  return uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16 |
         uint32_t(data[offset + 2]) << 8 | data[offset + 3];
}

// The row length and count a host expects from the header, worked out here
// from the file bytes rather than from the module's records.
struct Expected {
  int version = 0;
  uint64_t rowBytes = 0;
  uint64_t height = 0;
};

Expected expectedRows(const uint8_t* data, size_t size) {
  Expected e;
  uint32_t headerSize = big32(data, size, 0), fileVersion = big32(data, size, 4);
  if (size >= 100 && headerSize >= 100 && fileVersion == 7) {
    e.version = 7;
    uint32_t format = big32(data, size, 8), depth = big32(data, size, 12);
    uint64_t width = big32(data, size, 16);
    e.height = big32(data, size, 20);
    // An XYPixmap's plane rows are bytes_per_line long where that holds the
    // row's pixels, else padded to 32 bits.
    const uint64_t line = big32(data, size, 48);
    const uint64_t planeRow = line * 8 >= width ? line : (width + 31) / 32 * 4;
    e.rowBytes = format == 1 ? uint64_t(depth) * planeRow : line;
  } else if (size >= 40 && headerSize >= 40 && fileVersion == 6) {
    e.version = 6;
    int64_t planes = int32_t(big32(data, size, 12));
    int64_t width = int32_t(big32(data, size, 20));
    e.height = uint32_t(big32(data, size, 24));
    e.rowBytes = planes > 0 && width > 0 ? (uint64_t(width) * uint64_t(planes) + 31) / 32 * 4 : 0;
  }
  return e;
}

// Its address serves as both the user data and the bitmap handle of the load. A failAtRow of -1
// means that the host does not stop the load.
struct RowCheck {
  Expected expected;
  int32_t rows = 0;
  int32_t failAtRow = -1;
  Status failWith = 1;
  uint64_t paletteCallsBefore = 0;
  uint32_t sum = 0;
};

Status checkRow(uint64_t hostContext, HostBitmap* bitmap, const uint8_t* row, uint32_t flags,
                int32_t rowIndex, int32_t rowCount, uint64_t userData) {
  auto* check = reinterpret_cast<RowCheck*>(userData);
  if (hostContext != 0x686F7374 || bitmap != reinterpret_cast<HostBitmap*>(check))
    fuzzkernel::fail("row callback with the wrong context or bitmap");
  // Since rows counts the calls so far, a skipped, repeated or reordered row aborts here.
  if (rowIndex != check->rows || rowCount != 1)
    fuzzkernel::fail("row out of order");
  if (uint64_t(rowIndex) >= check->expected.height)
    fuzzkernel::fail("more rows than the header");
  // With failAtRow 2, rows 0 to 2 are accepted and row 3 aborts.
  if (rowIndex > check->failAtRow && check->failAtRow >= 0)
    fuzzkernel::fail("row after a failure");
  // The counter must have moved since runLoad noted it, which proves that hkSetBitmapPalette was
  // called before the first row.
  if (fuzzkernel::counters().setPalette == check->paletteCallsBefore)
    fuzzkernel::fail("row before the bitmap has its palette");
  // An image of one row must carry both the first and the last flag.
  uint32_t want = rowFlagsBase | (rowIndex == 0 ? rowFlagFirst : 0) |
                  (uint64_t(rowIndex) + 1 == check->expected.height ? rowFlagLast : 0);
  if (flags != want)
    fuzzkernel::fail("row flags");
  // Every delivered byte is read, so a short buffer or stale bytes show.
  for (uint64_t k = 0; k < check->expected.rowBytes; ++k)
    check->sum += row[k];
  ++check->rows;
  return rowIndex == check->failAtRow ? check->failWith : statusOk;
}

void runInfo(const uint8_t* data, size_t size) {
  FileHandle file = hkOpen(inputName, hkOpenRead, hkPermissionRead);
  static_assert(sizeof(ImageFileInfo) < 2048);
  unsigned char info[sizeof(ImageFileInfo)];
  // The fill lets the failure branch below notice a write to the record, as long as the value
  // written is not 0xA5 itself.
  std::memset(info, 0xA5, sizeof info);
  unsigned char request[0x40] = {};
  XWD_SET_FIELD(request, InfoRequest, file, &file);
  ImageFileInfo* infoPointer = reinterpret_cast<ImageFileInfo*>(info);
  XWD_SET_FIELD(request, InfoRequest, info, &infoPointer);
  Status status = fltInfo(reinterpret_cast<InfoRequest*>(request));
  // The handle belongs to this function. If fltInfo closed it, this call aborts.
  hkClose(file);
  if (status == statusOk) {
    int32_t formatCode = 0;
    XWD_GET_FIELD(&formatCode, info, ImageFileInfo, formatCode);
    Expected e = expectedRows(data, size);
    if (formatCode != (e.version == 7 ? formatX11Dump : formatX10Dump))
      fuzzkernel::fail("fltInfo format code");
  } else {
    if (status != statusReadFailed && status != statusBadFormat && status != statusNoMemory)
      fuzzkernel::fail("fltInfo status");
    for (unsigned char byte : info)
      if (byte != 0xA5)
        fuzzkernel::fail("a failed fltInfo wrote its record");
  }
}

void runLoad(const uint8_t* data, size_t size) {
  RowCheck check;
  check.expected = expectedRows(data, size);
  // Some inputs also stop the load from the host's side, or run short of memory.
  if (size % 5 == 0 && size > 0) {
    // The low two bits of the last byte choose the row and the next bit the status. A last byte of
    // 6 stops at row 2 with status 0, so a stop that is not an error is tried as well.
    check.failAtRow = data[size - 1] & 3;
    check.failWith = data[size - 1] & 4 ? 0 : -42;
  }
  // ...or give it no palette.
  fuzzkernel::faults().nullPalettes = size % 13 == 7;
  // Counts from the allocations already made by runInfo, so the fault falls on one of the first
  // six of the load. After 2 allocations, a middle byte of 8 gives 2 + 1 + 2 = 5, the load's
  // third.
  if (size % 11 == 0 && size > 0)
    fuzzkernel::faults().failAllocAt = fuzzkernel::counters().allocs + 1 + data[size / 2] % 6;
  check.paletteCallsBefore = fuzzkernel::counters().setPalette;

  unsigned char request[0x60];
  // Fields that are not set below hold 0xEE bytes, so a load that relied on them being zero would
  // go wrong visibly.
  std::memset(request, 0xEE, sizeof request);
  const char* name = inputName;
  auto* bitmap = reinterpret_cast<HostBitmap*>(&check);
  RowCallback callback = &checkRow;
  uint64_t userData = reinterpret_cast<uintptr_t>(&check), hostContext = 0x686F7374;
  XWD_SET_FIELD(request, LoadRequest, fileName, &name);
  XWD_SET_FIELD(request, LoadRequest, bitmap, &bitmap);
  XWD_SET_FIELD(request, LoadRequest, rowCallback, &callback);
  XWD_SET_FIELD(request, LoadRequest, userData, &userData);
  XWD_SET_FIELD(request, LoadRequest, hostContext, &hostContext);
  Status status = fltLoad(reinterpret_cast<LoadRequest*>(request));

  // This comes before the status is judged, because every outcome has to give back what it took.
  fuzzkernel::checkBooks("fltLoad");
  // True only if the callback really returned failWith. With failAtRow 3 and an image of two rows
  // the stop is never reached, and the load is judged as an ordinary one.
  bool stopped = check.failAtRow >= 0 && check.rows == check.failAtRow + 1;
  if (stopped) {
    if (status != check.failWith)
      fuzzkernel::fail("the host's stop was not the load's result");
  } else if (status == statusOk) {
    if (uint64_t(check.rows) != check.expected.height)
      fuzzkernel::fail("success with rows missing");
  } else if (status != statusNoMemory && status != statusReadFailed && status != statusBadFormat) {
    std::fprintf(stderr, "status %d\n", status);
    fuzzkernel::fail("fltLoad status");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkernel::reset();
  fuzzkernel::setFile(inputName, data, size);
  // Runs before runLoad sets any fault, so the open inside it finds the file.
  runInfo(data, size);
  fuzzkernel::checkBooks("fltInfo");
  runLoad(data, size);
  fuzzkernel::reset();
  return 0;
}

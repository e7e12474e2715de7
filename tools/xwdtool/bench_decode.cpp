#include "bench_decode.h"

#include <cstdio>

#include "module_path.h"
#include "status_names.h"
#include "xwd_decode.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdtool {

namespace {

uint64_t bigEndian32(const unsigned char* bytes) {
  return uint64_t(bytes[0]) << 24 | uint64_t(bytes[1]) << 16 | uint64_t(bytes[2]) << 8 | bytes[3];
}

int64_t signed32(uint64_t value) {
  return value >= 0x80000000u ? int64_t(value) - 0x100000000 : int64_t(value);
}

}  // namespace

int32_t deliveredRowLength(const char* path, uint64_t* length) {
  unsigned char header[100] = {};
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr)
    return statusOpenFailed;
  const size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got < 40)
    return statusReadFailed;
  const uint64_t headerSize = bigEndian32(header), version = bigEndian32(header + 4);
  if (version == 7 && headerSize >= 100 && got == sizeof header) {
    const uint64_t format = bigEndian32(header + 8), depth = bigEndian32(header + 12);
    const uint64_t width = bigEndian32(header + 16);
    *length = format == 1 ? depth * ((width + 31) / 32 * 4) : bigEndian32(header + 48);
    return statusOk;
  }
  if (version == 6 && headerSize >= 40) {
    const int64_t planes = signed32(bigEndian32(header + 12));
    const int64_t width = signed32(bigEndian32(header + 20));
    if (planes < 1 || width < 1)
      return statusBadFormat;
    *length = (uint64_t(planes) * uint64_t(width) + 31) / 32 * 4;
    return statusOk;
  }
  return statusBadFormat;
}

int32_t decodeToBitmap(const XwdModule& module, const char* path) {
  XwdInfo info;
  Status status = describeXwd(module, path, &info);
  if (status != statusOk)
    return status;
  uint64_t length = 0;
  status = deliveredRowLength(path, &length);
  if (status != statusOk)
    return status;
  if (length < 1 || length > 0x7FFFFFFF || info.width < 1 || info.height < 1)
    return statusInconsistentHeader;
  HostBitmap* bitmap = nullptr;
  status =
      xwdHostBitmapCreate(info.width, info.height, info.bitsPerPixel, int32_t(length), &bitmap);
  if (status != statusOk)
    return status;
  // Each row lands in its place in the bitmap, exactly as long as delivered.
  LoadRequest request;
  status = xwdHostLoadRequestInit(&request, path, bitmap, xwdHostStoreRow, length, 0);
  if (status == statusOk)
    status = module.load(&request);
  xwdHostBitmapDestroy(bitmap);
  return status;
}

int runBenchDecode(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::fprintf(stderr, "xwdtool: bench-decode needs at least one file\n");
    return 2;
  }
  std::string path;
  XwdModule module;
  Status status = findModulePath(&path);
  if (status == statusOk)
    status = xwdModuleOpen(path.c_str(), &module);
  if (status != statusOk) {
    std::fprintf(stderr, "xwdtool: cannot load the filter module %s: %s\n", path.c_str(),
                 statusName(status).c_str());
    return 2;
  }
  bool failed = false;
  for (const std::string& file : files) {
    status = decodeToBitmap(module, file.c_str());
    if (status != statusOk) {
      std::fprintf(stderr, "xwdtool: %s: %s\n", file.c_str(), statusName(status).c_str());
      failed = true;
    }
  }
  xwdModuleClose(&module);
  return failed ? 1 : 0;
}

}  // namespace xwdtool

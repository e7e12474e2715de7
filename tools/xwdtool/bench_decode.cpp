#include "bench_decode.h"

#include <cstdio>

#include "module_path.h"
#include "status_names.h"
#include "xwd_decode.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdhost/pixel_description.h"

namespace xwdtool {

int32_t deliveredRowLength(const char* path, uint64_t* length) {
  FileHandle file = hkOpen(path, hkOpenRead, hkPermissionRead);
  if (file == XWD_NO_FILE)
    return statusOpenFailed;
  XwdHostPixelDescription description;
  const Status status = xwdHostDescribe(file, &description);
  hkClose(file);
  if (status == statusOk)
    *length = description.deliveredRowBytes;
  xwdHostDescriptionRelease(&description);
  return status;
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

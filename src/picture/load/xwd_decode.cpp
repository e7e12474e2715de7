#include "xwd_decode.h"

#include <cstring>

#include "flt_info.h"
#include "image_limits.h"
#include "status_names.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdpicture {

namespace {

// fltInfo and the header's own description, from one open of the file; the
// description keeps its colormap for the caller to release.
Status describeOpen(const XwdModule& module, const char* path, XwdInfo* info,
                    XwdPictureDescription* description) {
  // Cleared first: the caller releases it whatever failed.
  std::memset(description, 0, sizeof *description);
  if (module.info == nullptr || path == nullptr || info == nullptr)
    return statusNullArgument;
  FileHandle file = hkOpen(path, hkOpenRead, hkPermissionRead);
  if (file == XWD_NO_FILE)
    return statusOpenFailed;
  XwdInfo found;
  Status status = askFltInfo(module, file, &found);
  if (status == statusOk)
    status = xwdPictureDescribe(file, description);
  hkClose(file);
  if (status != statusOk)
    return status;
  found.pixels = *description;
  found.pixels.colors = nullptr;
  *info = found;
  return statusOk;
}

// A file too short for the image data its header describes is refused before
// the image is allocated, so a few bytes of header cannot cost gigabytes.
// A stream has no size to check.
Status checkRoom(const XwdPictureDescription& d, std::string* problem) {
  if (d.fileSize == UINT64_MAX)
    return statusOk;
  uint64_t need = 0;
  if (!__builtin_add_overflow(d.dataOffset, d.dataSize, &need) && need <= d.fileSize)
    return statusOk;
  *problem = "too short to hold its image: its header and colormap take " +
             std::to_string(d.dataOffset) + " bytes and its image data " +
             std::to_string(d.dataSize) + ", the file has " + std::to_string(d.fileSize);
  return statusTruncated;
}

}  // namespace

int32_t describeXwd(const XwdModule& module, const char* path, XwdInfo* info) {
  XwdPictureDescription description;
  const Status status = describeOpen(module, path, info, &description);
  xwdPictureDescriptionRelease(&description);
  return status;
}

namespace {

// The checks made of a described file before any memory is taken for its
// image; seen gets what the header leaves open or refuses.
Status checkDecode(const XwdPictureDescription& description, XwdDecodeReport* seen) {
  seen->notes = description.notes;
  seen->problem = description.problem;
  if (!seen->problem.empty())
    return statusInconsistentHeader;
  Status status = checkImageSize(description.width, description.height);
  // A file too short for the image its header promises would fail part way,
  // after the module and the tool had taken memory for all of it.
  if (status == statusOk)
    status = checkRoom(description, &seen->problem);
  return status;
}

}  // namespace

int32_t decodeXwd(const XwdModule& module, const char* path, RgbImage* image, XwdInfo* info,
                  XwdDecodeReport* report) {
  if (module.load == nullptr || image == nullptr)
    return statusNullArgument;
  XwdInfo found;
  XwdPictureDescription description;
  Status status = describeOpen(module, path, &found, &description);
  if (status != statusOk)
    return status;
  if (info != nullptr)
    *info = found;
  XwdDecodeReport seen;
  status = checkDecode(description, &seen);
  RgbImage out;
  if (status == statusOk)
    status = makeRgbImage(description.width, description.height, &out);
  if (status == statusOk) {
    XwdPictureRgbLoad loaded{};
    status = xwdPictureLoadRgb(module.load, path, &description, out.rgb.data(),
                               uint64_t(out.width) * 3, &loaded);
    seen.undescribedPixels = loaded.undescribedPixels;
  }
  xwdPictureDescriptionRelease(&description);
  if (report != nullptr)
    *report = seen;
  if (status == statusOk)
    *image = std::move(out);
  return status;
}

int32_t decodeXwdRows(const XwdModule& module, const char* path, XwdRowsStart start,
                      XwdPictureRowSink sink, void* context, XwdDecodeReport* report) {
  if (module.load == nullptr || start == nullptr || sink == nullptr)
    return statusNullArgument;
  XwdInfo found;
  XwdPictureDescription description;
  Status status = describeOpen(module, path, &found, &description);
  if (status != statusOk)
    return status;
  XwdDecodeReport seen;
  status = checkDecode(description, &seen);
  if (status == statusOk)
    status = start(context, description.width, description.height);
  if (status == statusOk) {
    XwdPictureRgbLoad loaded{};
    status = xwdPictureLoadRgbRows(module.load, path, &description, sink, context, &loaded);
    seen.undescribedPixels = loaded.undescribedPixels;
  }
  xwdPictureDescriptionRelease(&description);
  if (report != nullptr)
    *report = seen;
  return status;
}

}  // namespace xwdpicture

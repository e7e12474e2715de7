#include "flt_info.h"

#include <cstring>

#include "status_names.h"

namespace xwdpicture {

Status askFltInfo(const XwdModule& module, FileHandle file, XwdPictureInfo* info) {
  ImageFileInfo report;
  std::memset(&report, 0, sizeof report);
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  ImageFileInfo* reportAddress = &report;
  XWD_SET_FIELD(&request, InfoRequest, file, &file);
  XWD_SET_FIELD(&request, InfoRequest, info, &reportAddress);
  const Status status = module.info(&request);
  if (status != statusOk || info == nullptr)
    return status;
  *info = XwdPictureInfo{};
  XWD_GET_FIELD(&info->formatCode, &report, ImageFileInfo, formatCode);
  XWD_GET_FIELD(&info->width, &report, ImageFileInfo, width);
  XWD_GET_FIELD(&info->height, &report, ImageFileInfo, height);
  XWD_GET_FIELD(&info->bitsPerPixel, &report, ImageFileInfo, bitsPerPixel);
  XWD_GET_FIELD(&info->dataSize, &report, ImageFileInfo, dataSize);
  char16_t name[20];
  XWD_GET_FIELD(name, &report, ImageFileInfo, compression);
  for (size_t k = 0; k < 20 && name[k] != 0; ++k)
    info->compression[k] = name[k] >= 0x20 && name[k] < 0x7F ? char(name[k]) : '?';
  return statusOk;
}

}  // namespace xwdpicture

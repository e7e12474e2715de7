#include "xwd_read.h"

#include <cstring>
#include <memory>
#include <new>

#include "fresh_bytes.h"
#include "status_names.h"

namespace xwdtool {

namespace {

struct PictureClose {
  void operator()(XwdPicture* picture) const { xwdPictureClose(picture); }
};
using OwnedPicture = std::unique_ptr<XwdPicture, PictureClose>;

Status openPicture(const XwdModule& module, const char* path, OwnedPicture* picture,
                   XwdDecodeReport* seen) {
  XwdPictureError error{};
  XwdPicture* opened = nullptr;
  const Status status = xwdPictureOpen(&module, path, &opened, &error);
  picture->reset(opened);
  if (status != statusOk)
    seen->problem = error.message;
  return status;
}

// The report of a load, whatever it ended with.
void takeResult(const XwdPictureLoadResult& result, const XwdPictureError& error, Status status,
                XwdDecodeReport* seen, XwdDecodeReport* report) {
  seen->undescribedPixels = result.undescribedPixels;
  if (status != statusOk)
    seen->problem = error.message;
  if (report != nullptr)
    *report = *seen;
}

// One bit for each of the 2^24 colours: 2 MiB whatever the image's size.
struct ColourSet {
  std::vector<uint8_t> seen;
  uint32_t width = 0;
  uint64_t count = 0;
};

Status startColourSet(void* context, uint32_t width, uint32_t) {
  auto* set = static_cast<ColourSet*>(context);
  set->width = width;
  return xwdpicture::freshBytes(size_t(1) << 21, &set->seen);
}

Status addColourRow(void* context, uint32_t, const uint8_t* rgb) {
  auto* set = static_cast<ColourSet*>(context);
  for (uint32_t x = 0; x < set->width; ++x, rgb += 3) {
    const uint32_t colour = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    uint8_t& byte = set->seen[colour >> 3];
    const uint8_t bit = uint8_t(1u << (colour & 7));
    set->count += (byte & bit) == 0;
    byte |= bit;
  }
  return statusOk;
}

Status countColours(XwdPicture* picture, uint64_t* colours, XwdDecodeReport* seen) {
  ColourSet set;
  XwdPictureError error{};
  XwdPictureLoadResult result{};
  const Status status =
      xwdPictureLoadRgbRows(picture, nullptr, startColourSet, addColourRow, &set, &result, &error);
  if (status != statusOk)
    seen->problem = error.message;
  *colours = set.count;
  return status;
}

// What fltInfo and the header say of an open picture.
void fillInfo(const XwdPicture* picture, XwdInfo* info) {
  XwdPictureInfo found{};
  const XwdPictureDescription* d = nullptr;
  xwdPictureGetInfo(picture, &found);
  xwdPictureGetDescription(picture, &d);
  *info = XwdInfo{};
  info->formatCode = found.formatCode;
  info->width = found.width;
  info->height = found.height;
  info->bitsPerPixel = found.bitsPerPixel;
  info->dataSize = found.dataSize;
  std::memcpy(info->compression, found.compression, sizeof info->compression);
  info->pixels = *d;
  info->pixels.colors = nullptr;
  if (d->colors != nullptr)
    info->colormap.assign(d->colors, d->colors + d->colorCount);
}

}  // namespace

Status describeXwd(const XwdModule& module, const char* path, XwdInfo* info,
                   XwdDecodeReport* report, bool countColours) {
  if (info == nullptr)
    return statusNullArgument;
  XwdDecodeReport seen;
  OwnedPicture picture;
  Status status = openPicture(module, path, &picture, &seen);
  if (status == statusOk) {
    const XwdPictureDescription* d = nullptr;
    xwdPictureGetDescription(picture.get(), &d);
    fillInfo(picture.get(), info);
    seen.notes = d->notes;
    seen.windowName = d->windowName;
    // What convert would refuse, info says: a file too short for its image
    // or beyond the limits is a problem of its pixels too.
    XwdPictureError error{};
    if (d->problem[0] == '\0' && xwdPictureCheck(picture.get(), nullptr, &error) != statusOk) {
      // The description's line holds less than the library's: cut to fit.
      const size_t room = sizeof info->pixels.problem - 1;
      const size_t length = strnlen(error.message, room);
      std::memcpy(info->pixels.problem, error.message, length);
      info->pixels.problem[length] = '\0';
      info->pixels.problemStatus = error.status;
    }
    if (countColours && info->pixels.problem[0] == '\0') {
      status = xwdtool::countColours(picture.get(), &info->colours, &seen);
      info->coloursCounted = status == statusOk;
    }
  }
  if (report != nullptr)
    *report = seen;
  return status;
}

Status decodeXwd(const XwdModule& module, const char* path, RgbImage* image, XwdInfo* info,
                 XwdDecodeReport* report) {
  if (image == nullptr)
    return statusNullArgument;
  XwdDecodeReport seen;
  OwnedPicture picture;
  Status status = openPicture(module, path, &picture, &seen);
  XwdPictureError error{};
  XwdPictureLoadResult result{};
  RgbImage out;
  if (status == statusOk) {
    const XwdPictureDescription* d = nullptr;
    xwdPictureGetDescription(picture.get(), &d);
    // The info of the very file loaded, not of another open of its path.
    if (info != nullptr)
      fillInfo(picture.get(), info);
    seen.notes = d->notes;
    seen.windowName = d->windowName;
    // Checked before the image is made, so a refused file costs nothing.
    status = xwdPictureCheck(picture.get(), nullptr, &error);
    if (status == statusOk)
      status = makeRgbImage(d->width, d->height, &out);
    if (status == statusOk)
      status = xwdPictureLoadRgb(picture.get(), nullptr, out.rgb.data(), uint64_t(out.width) * 3,
                                 &result, &error);
    takeResult(result, error, status, &seen, nullptr);
  }
  if (report != nullptr)
    *report = seen;
  if (status == statusOk)
    *image = std::move(out);
  return status;
}

Status decodeXwdRows(const XwdModule& module, const char* path, XwdPictureStart start,
                     XwdPictureRowSink sink, void* context, XwdDecodeReport* report) {
  XwdDecodeReport seen;
  OwnedPicture picture;
  Status status = openPicture(module, path, &picture, &seen);
  if (status == statusOk) {
    const XwdPictureDescription* d = nullptr;
    xwdPictureGetDescription(picture.get(), &d);
    seen.notes = d->notes;
    seen.windowName = d->windowName;
    XwdPictureError error{};
    XwdPictureLoadResult result{};
    status = xwdPictureLoadRgbRows(picture.get(), nullptr, start, sink, context, &result, &error);
    takeResult(result, error, status, &seen, nullptr);
  }
  if (report != nullptr)
    *report = seen;
  return status;
}

Status decodeXwdValues(const XwdModule& module, const char* path, XwdValueImage* image,
                       XwdDecodeReport* report) {
  if (image == nullptr)
    return statusNullArgument;
  *image = XwdValueImage{};
  XwdDecodeReport seen;
  OwnedPicture picture;
  Status status = openPicture(module, path, &picture, &seen);
  int32_t loads = 0;
  if (status == statusOk)
    status = xwdPictureHasValues(picture.get(), &loads);
  if (status == statusOk && loads == 0)
    status = statusFormatUnsupported;
  const XwdPictureDescription* d = nullptr;
  XwdPictureError error{};
  if (status == statusOk) {
    xwdPictureGetDescription(picture.get(), &d);
    seen.notes = d->notes;
    seen.windowName = d->windowName;
    status = xwdPictureCheck(picture.get(), nullptr, &error);
  }
  if (status == statusOk)
    status = xwdpicture::freshBytes(size_t(d->width) * d->height, &image->values);
  XwdPictureValueColours colours{};
  XwdPictureLoadResult result{};
  if (status == statusOk)
    status = xwdPictureLoadValues(picture.get(), nullptr, image->values.data(), d->width, &colours,
                                  &result, &error);
  if (status == statusOk) {
    image->width = d->width;
    image->height = d->height;
    std::memcpy(image->colours, colours.rgb, sizeof image->colours);
    for (uint32_t v = 0; v < 256; ++v)
      image->undescribed[v] = colours.undescribed[v] != 0;
    status = xwdpicture::countValueColours(image->values.data(), image->values.size(),
                                           image->colours, &image->census);
  }
  takeResult(result, error, status, &seen, report);
  if (status != statusOk)
    *image = XwdValueImage{};
  return status;
}

}  // namespace xwdtool

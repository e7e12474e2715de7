#include "picture_check.h"

#include "picture_error.h"
#include "picture_file.h"
#include "status_names.h"

namespace xwdpicture {

namespace {

using ull = unsigned long long;

// A file too short for the image data its header describes is refused before
// the image is allocated, so a few bytes of header cannot cost gigabytes.
Status checkRoom(const XwdPictureDescription& d, const XwdPictureLimits& limits,
                 XwdPictureError* error) {
  uint64_t need = 0;
  const bool fits = !__builtin_add_overflow(d.dataOffset, d.dataSize, &need);
  if (d.fileSize != UINT64_MAX && (!fits || need > d.fileSize))
    return fail(error, statusTruncated,
                "too short to hold its image: its header and colormap take %llu bytes and its "
                "image data %llu, the file has %llu",
                ull(d.dataOffset), ull(d.dataSize), ull(d.fileSize));
  if (!fits || need > limits.maxBytes)
    return fail(error, statusImageTooLarge,
                "its header, colormap and image data take %llu bytes, above the limit of %llu",
                ull(fits ? need : UINT64_MAX), ull(limits.maxBytes));
  return statusOk;
}

}  // namespace

XwdPictureLimits limitsOrDefaults(const XwdPictureLimits* limits) {
  XwdPictureLimits chosen{};
  if (limits != nullptr)
    chosen = *limits;
  else
    xwdPictureDefaultLimits(&chosen);
  return chosen;
}

Status checkDescription(const XwdPictureDescription& d, const XwdPictureLimits* limits,
                        XwdPictureError* error) {
  if (d.problem[0] != '\0')
    return fail(error, d.problemStatus != 0 ? d.problemStatus : Status(statusInconsistentHeader),
                "%s", d.problem);
  const XwdPictureLimits chosen = limitsOrDefaults(limits);
  Status status = xwdPictureCheckSize(d.width, d.height, &chosen, error);
  if (status == statusOk)
    status = checkRoom(d, chosen, error);
  return status;
}

}  // namespace xwdpicture

extern "C" Status xwdPictureDefaultLimits(XwdPictureLimits* limits) {
  if (limits == nullptr)
    return statusNullArgument;
  *limits = XwdPictureLimits{XWD_PICTURE_MAX_SIDE, XWD_PICTURE_MAX_SIDE, XWD_PICTURE_MAX_PIXELS,
                             XWD_PICTURE_MAX_BYTES};
  return statusOk;
}

extern "C" Status xwdPictureCheckSize(uint64_t width, uint64_t height,
                                      const XwdPictureLimits* limits, XwdPictureError* error) {
  using namespace xwdpicture;
  const XwdPictureLimits chosen = limitsOrDefaults(limits);
  if (width < 1 || height < 1)
    return fail(error, statusBadImageData, "an image of %llu x %llu pixels has no pixels",
                ull(width), ull(height));
  if (width > chosen.maxWidth || height > chosen.maxHeight ||
      width * height > chosen.maxPixels)  // both below 2^32: no overflow
    return fail(error, statusImageTooLarge,
                "an image of %llu x %llu pixels is beyond the limits of %u x %u and %llu pixels",
                ull(width), ull(height), chosen.maxWidth, chosen.maxHeight, ull(chosen.maxPixels));
  return statusOk;
}

extern "C" Status xwdPictureCheck(const XwdPicture* picture, const XwdPictureLimits* limits,
                                  XwdPictureError* error) {
  using namespace xwdpicture;
  clearError(error);
  if (picture == nullptr)
    return failWith(error, statusNullArgument);
  return checkDescription(picture->description, limits, error);
}

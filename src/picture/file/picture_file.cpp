#include "picture_file.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "flt_info.h"
#include "picture_error.h"
#include "status_names.h"
#include "xwdfilter/host_kernel.h"

namespace xwdpicture {

namespace {

uint32_t big32(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// count bytes at offset, all of them or statusReadFailed.
Status readAt(FileHandle file, uint64_t offset, uint8_t* buffer, uint64_t count) {
  if (offset > uint64_t(std::numeric_limits<int64_t>::max()) ||
      hkSeek(file, int64_t(offset), 0) != int64_t(offset))
    return statusReadFailed;
  while (count > 0) {
    const uint32_t part = count < (uint32_t{1} << 30) ? uint32_t(count) : uint32_t{1} << 30;
    if (hkRead(file, buffer, part) != part)
      return statusReadFailed;
    buffer += part;
    count -= part;
  }
  return statusOk;
}

// The version the first header bytes name, as the module tells them apart:
// 7 or 6, else 0; *fixed gets the bytes of its fixed header.
int versionOf(const uint8_t* h, uint64_t have, uint64_t* fixed) {
  if (have < 8)
    return 0;
  const uint64_t size = big32(h), version = big32(h + 4);
  *fixed = version == 7 ? 100 : 40;
  if (size >= 100 && version == 7)
    return 7;
  return size >= 40 && version == 6 ? 6 : 0;
}

// Where the image data starts, the way the module finds it.
uint64_t dataOffsetOf(const uint8_t* h, int version) {
  if (version == 7)
    return big32(h) + 12 * uint64_t(big32(h + 76));
  const int16_t colours = int16_t(uint16_t(h[38] << 8 | h[39]));
  return big32(h) + 8 * uint64_t(colours > 0 ? colours : 0);
}

// The same contents: the change time is left out, since a rename over the
// path or an unlink moves it without touching a byte of the open file.
bool sameIdentity(const XwdHostFileIdentity& a, const XwdHostFileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

// The first bytes, up to where the image data starts (within the file and
// maxPinnedBytes): one read of the header, then one of the rest.
Status pinFirstBytes(XwdPicture* picture, XwdPictureError* error) {
  const uint64_t size = picture->identity.size;
  uint8_t header[100] = {};
  const uint64_t have = size < sizeof header ? size : sizeof header;
  if (readAt(picture->file, 0, header, have) != statusOk)
    return fail(error, statusReadFailed, "the file cannot be read");
  uint64_t fixed = 0;
  const int version = versionOf(header, have, &fixed);
  if (version == 0 && have < 8)
    return fail(error, statusReadFailed, "the file ends inside its header (%llu bytes)",
                static_cast<unsigned long long>(have));
  if (version == 0)
    return fail(error, statusNotAnImage,
                "not an XWD file: the header is neither version 7 nor version 6");
  if (have < fixed)
    return fail(error, statusReadFailed,
                "the file ends inside its header: %llu bytes of the %llu of a version %d header",
                static_cast<unsigned long long>(have), static_cast<unsigned long long>(fixed),
                version);
  uint64_t end = dataOffsetOf(header, version);
  picture->dataOffset = end;
  end = end < size ? end : size;
  end = end < maxPinnedBytes ? end : maxPinnedBytes;
  end = end > have ? end : have;
  try {
    picture->prefix.assign(header, header + have);
    picture->prefix.resize(size_t(end));
  } catch (const std::bad_alloc&) {
    return failWith(error, statusNoMemory);
  }
  if (readAt(picture->file, have, picture->prefix.data() + have, end - have) != statusOk)
    return fail(error, statusReadFailed, "the file cannot be read");
  return statusOk;
}

// fltInfo and the description, both from the pinned bytes.
Status describePinned(XwdPicture* picture, XwdPictureError* error) {
  XwdHostLoadScope* scope = nullptr;
  Status status = beginPinnedScope(*picture, &scope);
  if (status != statusOk)
    return failWith(error, status);
  FileHandle view = hkOpen(picture->path.c_str(), hkOpenRead, hkPermissionRead);
  if (view == XWD_NO_FILE)
    status = statusOpenFailed;
  if (status == statusOk)
    status = askFltInfo(picture->module, view, &picture->info);
  if (status == statusOk)
    status = xwdPictureDescribe(view, &picture->description);
  if (view != XWD_NO_FILE)
    hkClose(view);
  xwdHostLoadScopeEnd(scope);
  if (status == statusBadFormat)
    return fail(error, statusNotAnImage,
                "not an XWD file: the header is neither version 7 nor version 6");
  if (status == statusReadFailed)
    return fail(error, statusReadFailed,
                "the file ends inside its header or colormap: they take %llu bytes, the file has "
                "%llu",
                static_cast<unsigned long long>(picture->dataOffset),
                static_cast<unsigned long long>(picture->identity.size));
  return status == statusOk ? statusOk : failWith(error, status);
}

}  // namespace

Status beginPinnedScope(const XwdPicture& picture, XwdHostLoadScope** scope) {
  return xwdHostLoadScopeBegin(picture.file, picture.path.c_str(), picture.prefix.data(),
                               picture.prefix.size(), scope);
}

Status checkUnchanged(const XwdPicture& picture, XwdPictureError* error) {
  XwdHostFileIdentity now{};
  bool same =
      xwdHostFileIdentify(picture.file, &now) == statusOk && sameIdentity(now, picture.identity);
  if (same) {
    std::vector<uint8_t> again;
    try {
      again.resize(picture.prefix.size());
    } catch (const std::bad_alloc&) {
      return failWith(error, statusNoMemory);
    }
    same =
        readAt(picture.file, 0, again.data(), again.size()) == statusOk && again == picture.prefix;
  }
  if (same)
    return statusOk;
  return fail(error, statusFileChanged,
              "the file changed while it was read: %llu bytes when described, %llu now",
              static_cast<unsigned long long>(picture.identity.size),
              static_cast<unsigned long long>(now.size));
}

}  // namespace xwdpicture

extern "C" Status xwdPictureOpen(const XwdModule* module, const char* path, XwdPicture** picture,
                                 XwdPictureError* error) {
  using namespace xwdpicture;
  clearError(error);
  if (picture == nullptr)
    return failWith(error, statusNullArgument);
  *picture = nullptr;
  if (module == nullptr || module->info == nullptr || path == nullptr)
    return failWith(error, statusNullArgument);
  auto* made = new (std::nothrow) XwdPicture;
  if (made == nullptr)
    return failWith(error, statusNoMemory);
  Status status = statusOk;
  try {
    made->path = path;
  } catch (const std::bad_alloc&) {
    status = failWith(error, statusNoMemory);
  }
  made->module = *module;
  if (status == statusOk) {
    errno = 0;
    made->file = hkOpen(path, hkOpenRead, hkPermissionRead);
    // The host kernel's open leaves the system's reason in errno.
    const int reason = errno;
    if (made->file == XWD_NO_FILE)
      status = reason != 0 ? fail(error, statusOpenFailed, "the file cannot be opened: %s",
                                  std::strerror(reason))
                           : fail(error, statusOpenFailed, "the file cannot be opened");
  }
  // A stream gives its bytes once, and the load reads them again: a door
  // copies a stream into a file first.
  if (status == statusOk && hkSeek(made->file, 0, 2) < 0)
    status = fail(error, statusFormatUnsupported,
                  "a stream (a pipe, FIFO or terminal) is read only once: copy it into a file "
                  "first");
  if (status == statusOk && xwdHostFileIdentify(made->file, &made->identity) != statusOk)
    status = fail(error, statusReadFailed, "the file cannot be read");
  if (status == statusOk)
    status = pinFirstBytes(made, error);
  if (status == statusOk)
    status = describePinned(made, error);
  if (status != statusOk) {
    xwdPictureClose(made);
    return status;
  }
  *picture = made;
  return statusOk;
}

extern "C" Status xwdPictureClose(XwdPicture* picture) {
  if (picture == nullptr)
    return statusOk;
  if (picture->file != XWD_NO_FILE)
    hkClose(picture->file);
  xwdPictureDescriptionRelease(&picture->description);
  delete picture;
  return statusOk;
}

extern "C" Status xwdPictureGetDescription(const XwdPicture* picture,
                                           const XwdPictureDescription** description) {
  if (picture == nullptr || description == nullptr)
    return statusNullArgument;
  *description = &picture->description;
  return statusOk;
}

extern "C" Status xwdPictureGetInfo(const XwdPicture* picture, XwdPictureInfo* info) {
  if (picture == nullptr || info == nullptr)
    return statusNullArgument;
  *info = picture->info;
  return statusOk;
}

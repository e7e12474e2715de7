#include <cstdlib>
#include <cstring>
#include <limits>

#include "module_refusals.h"
#include "pixel_rules.h"
#include "xwdfilter/host_kernel.h"
#include "xwdpicture/pixel_description.h"

namespace xwdpicture {

namespace {

uint32_t big32(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
uint16_t big16(const uint8_t* b) {
  return uint16_t(b[0] << 8 | b[1]);
}
uint32_t little32(const uint8_t* b) {
  return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}
uint16_t little16(const uint8_t* b) {
  return uint16_t(b[1] << 8 | b[0]);
}

// Reads count bytes at offset; statusReadFailed on a short read.
Status readAt(FileHandle file, uint64_t offset, void* buffer, uint32_t count) {
  if (offset > uint64_t(std::numeric_limits<int64_t>::max()) ||
      hkSeek(file, int64_t(offset), 0) != int64_t(offset))
    return statusReadFailed;
  return hkRead(file, buffer, count) == count ? statusOk : statusReadFailed;
}

uint64_t fileSizeOf(FileHandle file) {
  const int64_t end = hkSeek(file, 0, 2);
  return end < 0 ? UINT64_MAX : uint64_t(end);
}

// The window name follows the fixed header, zero-terminated, within header_size.
Status readWindowName(FileHandle file, uint64_t fixedBytes, XwdPictureDescription* d) {
  if (d->headerSize <= fixedBytes)
    return statusOk;
  const uint64_t room = d->headerSize - fixedBytes;
  char bytes[XWD_PICTURE_NAME_BYTES] = {};
  // A name cut off by the end of the file is not worth refusing the file for.
  const uint64_t wanted = room < sizeof bytes ? room : sizeof bytes;
  if (hkSeek(file, int64_t(fixedBytes), 0) != int64_t(fixedBytes))
    return statusOk;
  const uint32_t got = hkRead(file, bytes, uint32_t(wanted));
  const size_t length = strnlen(bytes, size_t(got));
  if (length == sizeof bytes) {
    d->notes |= xwdPictureNoteNameCut;
    std::memcpy(d->windowName, bytes, sizeof bytes - 1);
  } else {
    std::memcpy(d->windowName, bytes, length);
  }
  return statusOk;
}

// Entries of `size` bytes read in one go and parsed by `parse`.
template <typename Parse>
Status readColormap(FileHandle file, uint64_t offset, uint32_t count, uint32_t size, Parse parse,
                    XwdPictureDescription* d) {
  if (count == 0)
    return statusOk;
  // A colormap the file cannot hold is refused before it is allocated.
  const uint64_t bytesWanted = uint64_t(count) * size;
  if (d->fileSize != UINT64_MAX && (offset > d->fileSize || bytesWanted > d->fileSize - offset))
    return statusReadFailed;
  auto* bytes = static_cast<uint8_t*>(std::malloc(size_t(bytesWanted)));
  auto* colors =
      static_cast<XwdPictureColorEntry*>(std::calloc(count, sizeof(XwdPictureColorEntry)));
  Status status = bytes && colors ? statusOk : statusNoMemory;
  if (status == statusOk)
    status = readAt(file, offset, bytes, count * size);  // at most 65536 x 12
  if (status == statusOk) {
    for (uint32_t k = 0; k < count; ++k)
      colors[k] = parse(bytes + size_t(k) * size);
    d->colors = colors;
    d->colorCount = count;
  } else {
    std::free(colors);
  }
  std::free(bytes);
  return status;
}

// The module checks a header before it reads the colormap: a refused header's
// short colormap is its problem, not a failure to describe it.
Status colormapRead(Status status, const XwdPictureDescription& d, const RawHeader& raw) {
  return status == statusReadFailed && moduleRefusesHeader(d, raw) ? statusOk : status;
}

Status describeX11(FileHandle file, const uint8_t* h, XwdPictureDescription* d, RawHeader* raw) {
  uint32_t f[25];
  for (int k = 0; k < 25; ++k)
    f[k] = big32(h + 4 * k);
  d->formatCode = formatX11Dump;
  d->headerSize = f[0];
  d->layout = f[2];
  d->depth = f[3];
  d->width = f[4];
  d->height = f[5];
  d->byteOrder = f[7];
  d->bitmapUnit = f[8];
  d->bitmapBitOrder = f[9];
  d->bitmapPad = f[10];
  d->bitsPerPixel = f[11];
  d->bytesPerLine = f[12];
  d->visualClass = f[13];
  d->redMask = f[14];
  d->greenMask = f[15];
  d->blueMask = f[16];
  d->bitsPerRgb = f[17];
  d->colormapEntries = f[18];
  d->xoffset = f[6];
  d->windowWidth = f[20];
  d->windowHeight = f[21];
  d->windowX = int32_t(f[22]);
  d->windowY = int32_t(f[23]);
  d->windowBorderWidth = f[24];
  const uint32_t ncolors = f[19];
  raw->ncolors = ncolors;
  raw->pixmapFormat = f[2];
  d->dataOffset = d->headerSize + uint64_t(12) * ncolors;
  Status status = readWindowName(file, 100, d);
  if (status != statusOk || ncolors > XWD_PICTURE_MAX_COLORS)
    return status;  // too many entries to be a colormap: the module's refusal, not read
  // As the module reads them: big-endian whatever byte_order says, as every
  // writer stores them; an undefined byte order leaves them as stored.
  const bool big = d->byteOrder <= 1;
  status = readColormap(
      file, d->headerSize, ncolors, 12,
      [big](const uint8_t* e) {
        XwdPictureColorEntry c;
        c.pixel = big ? big32(e) : little32(e);
        c.red = big ? big16(e + 4) : little16(e + 4);
        c.green = big ? big16(e + 6) : little16(e + 6);
        c.blue = big ? big16(e + 8) : little16(e + 8);
        c.flags = e[10];
        c.pad = e[11];
        return c;
      },
      d);
  return colormapRead(status, *d, *raw);
}

Status describeX10(FileHandle file, const uint8_t* h, XwdPictureDescription* d, RawHeader* raw) {
  d->formatCode = formatX10Dump;
  d->headerSize = big32(h);
  d->displayType = int32_t(big32(h + 8));
  const int32_t planes = int32_t(big32(h + 12));
  const uint32_t format = big32(h + 16);
  const int32_t width = int32_t(big32(h + 20));
  const int32_t height = int32_t(big32(h + 24));
  const int16_t ncolors = int16_t(big16(h + 38));
  d->windowWidth = big16(h + 28);
  d->windowHeight = big16(h + 30);
  d->windowX = int16_t(big16(h + 32));
  d->windowY = int16_t(big16(h + 34));
  d->windowBorderWidth = big16(h + 36);
  raw->ncolors = ncolors;
  raw->pixmapFormat = format;
  // Negative sizes are kept as their 32-bit patterns; the rules refuse them.
  d->width = uint32_t(width);
  d->height = uint32_t(height);
  d->depth = d->bitsPerPixel = uint32_t(planes);
  // Another format is none of the layouts (2 is not a ZPixmap here); the
  // module's refusal names it as stored.
  d->layout = format == 0   ? uint32_t(xwdPictureLayoutXYPixmap)
              : format == 1 ? uint32_t(xwdPictureLayoutZPixmap)
                            : UINT32_MAX;
  d->byteOrder = d->bitmapBitOrder = 1;
  d->bitmapUnit = d->bitmapPad = 32;
  d->visualClass = xwdPictureNoVisualClass;
  const uint32_t count = ncolors > 0 ? uint32_t(ncolors) : 0;
  d->dataOffset = d->headerSize + uint64_t(8) * count;
  Status status = readWindowName(file, 40, d);
  if (status != statusOk)
    return status;
  status = readColormap(
      file, d->headerSize, count, 8,
      [](const uint8_t* e) {
        XwdPictureColorEntry c{};
        c.pixel = big16(e);
        c.red = big16(e + 2);
        c.green = big16(e + 4);
        c.blue = big16(e + 6);
        return c;
      },
      d);
  return colormapRead(status, *d, *raw);
}

}  // namespace

}  // namespace xwdpicture

extern "C" Status xwdPictureDescribe(FileHandle file, XwdPictureDescription* description) {
  if (description == nullptr)
    return statusNullArgument;
  std::memset(description, 0, sizeof *description);
  if (file == XWD_NO_FILE || file == 0)
    return statusNullArgument;
  uint8_t header[100];
  if (xwdpicture::readAt(file, 0, header, 8) != statusOk)
    return statusReadFailed;
  // The module's own test of the first two fields, version 7 first.
  const uint32_t size = xwdpicture::big32(header), version = xwdpicture::big32(header + 4);
  const bool v7 = size >= 100 && version == 7;
  if (!v7 && !(size >= 40 && version == 6))
    return statusBadFormat;
  if (xwdpicture::readAt(file, 0, header, v7 ? 100 : 40) != statusOk)
    return statusReadFailed;
  description->fileSize = xwdpicture::fileSizeOf(file);
  xwdpicture::RawHeader raw;
  Status status = v7 ? xwdpicture::describeX11(file, header, description, &raw)
                     : xwdpicture::describeX10(file, header, description, &raw);
  if (status == statusOk)
    status = xwdpicture::completeDescription(description, raw);
  if (status != statusOk)
    xwdPictureDescriptionRelease(description);
  return status;
}

extern "C" Status xwdPictureDescriptionRelease(XwdPictureDescription* description) {
  if (description == nullptr)
    return statusNullArgument;
  std::free(description->colors);
  std::memset(description, 0, sizeof *description);
  return statusOk;
}

extern "C" Status xwdPictureNoteText(uint32_t note, const char** text) {
  if (text == nullptr)
    return statusNullArgument;
  switch (note) {
    case xwdPictureNoteColoursWithoutColormap:
      *text = "a colour visual without colormap: pixel values shown as grey levels";
      return statusOk;
    case xwdPictureNoteNoMasks:
      *text = "no channel masks: red, green and blue taken from the top of each pixel down";
      return statusOk;
    case xwdPictureNoteNameCut:
      *text = "the window name is longer than shown";
      return statusOk;
    default:
      *text = nullptr;
      return statusBadFormat;
  }
}

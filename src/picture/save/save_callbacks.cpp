#include "save_callbacks.h"

#include <cstring>
#include <new>

#include "owned_bitmap.h"
#include "palette_quantize.h"
#include "rgb565.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdpicture {

namespace {

struct BitmapShape {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t bytesPerLine = 0;
};

BitmapShape shapeOf(const HostBitmap* bitmap) {
  BitmapShape shape;
  XWD_GET_FIELD(&shape.width, bitmap, HostBitmap, width);
  XWD_GET_FIELD(&shape.height, bitmap, HostBitmap, height);
  XWD_GET_FIELD(&shape.bitsPerPixel, bitmap, HostBitmap, bitsPerPixel);
  XWD_GET_FIELD(&shape.bytesPerLine, bitmap, HostBitmap, bytesPerLine);
  return shape;
}

int32_t x11BitmapPad(int32_t width) {
  switch (width % 4) {
    case 0:
      return 32;
    case 2:
      return 16;
    default:
      return 8;
  }
}

// Where the source's pixels are, and the order of their bytes.
struct SourcePixels {
  const uint8_t* pixels = nullptr;
  size_t stride = 0;
  int red = 2, blue = 0;  // byte of each within a pixel; green is byte 1
};

Status findSourcePixels(HostBitmap* source, const SaveSettings& settings, SourcePixels* found) {
  const BitmapShape shape = shapeOf(source);
  if (settings.image != nullptr) {
    const RgbView& image = *settings.image;
    if (int64_t(image.width) != shape.width || int64_t(image.height) != shape.height ||
        image.rgb.size() != size_t(image.width) * image.height * 3)
      return statusBadFormat;
    *found = SourcePixels{image.rgb.data(), size_t(image.width) * 3, 0, 2};
    return statusOk;
  }
  const uint8_t* pixels = xwdHostBitmapPixels(source);
  if (pixels == nullptr)
    return statusNullArgument;
  *found = SourcePixels{pixels, size_t(shape.bytesPerLine), 2, 0};
  return statusOk;
}

SaveSettings settingsOf(uint64_t convertParamA) {
  SaveSettings settings;
  if (convertParamA != 0)
    settings = *reinterpret_cast<const SaveSettings*>(uintptr_t(convertParamA));
  return settings;
}

// The source's pixels as the quantiser's red, green, blue.
RgbImage rgbFromSource(const uint8_t* pixels, const BitmapShape& source) {
  RgbImage image{uint32_t(source.width), uint32_t(source.height), {}};
  image.rgb.resize(size_t(source.width) * size_t(source.height) * 3);
  uint8_t* out = image.rgb.data();
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* in = pixels + size_t(y) * size_t(source.bytesPerLine);
    for (int32_t x = 0; x < source.width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return image;
}

// Depths 1, 4 and 8: the palette into the colour table, and every pixel's
// index into indexed, to be packed a row at a time as the writer fetches it.
Status quantizeSource(const SourcePixels& from, const SaveSettings& settings,
                      const BitmapShape& source, int32_t bitsPerPixel, IndexedImage* indexed,
                      ColorQuad* colors) {
  const Status status = settings.image != nullptr
                            ? quantizeImage(*settings.image, bitsPerPixel, settings.dither, indexed)
                            : quantizeImage(rgbFromSource(from.pixels, source), bitsPerPixel,
                                            settings.dither, indexed);
  if (status != statusOk)
    return status;
  if (indexed->indices.size() != size_t(source.width) * size_t(source.height))
    return statusBadFormat;
  for (size_t i = 0; i < indexed->colors.size(); ++i) {
    colors[i] =
        ColorQuad{indexed->colors[i].blue, indexed->colors[i].green, indexed->colors[i].red, 0};
  }
  return statusOk;
}

// The indices of a save at 1, 4 or 8 bits live as long as its conversion
// context, whose first bytes (the host's own) hold their address.
static_assert(sizeof(IndexedImage*) == XWD_FIELD_SIZE(ConversionContext, hostReserved0));

IndexedImage* keptIndices(const ConversionContext* context) {
  IndexedImage* kept = nullptr;
  XWD_GET_FIELD(&kept, context, ConversionContext, hostReserved0);
  return kept;
}

void keepIndices(ConversionContext* context, IndexedImage* kept) {
  XWD_SET_FIELD(context, ConversionContext, hostReserved0, &kept);
}

// Row y of the indices packed most significant bits first, the bytes after
// the pixels zero.
void packIndexRow(const IndexedImage& indexed, int32_t width, int32_t y, int32_t bitsPerPixel,
                  uint8_t* out, int32_t rowLength) {
  const uint8_t* index = indexed.indices.data() + size_t(y) * size_t(width);
  const size_t used = (size_t(width) * size_t(bitsPerPixel) + 7) / 8;
  switch (bitsPerPixel) {
    case 1:
      for (int32_t x = 0; x < width; x += 8) {
        uint8_t byte = 0;
        for (int32_t k = 0; k < 8 && x + k < width; ++k)
          byte = uint8_t(byte | (index[x + k] & 1) << (7 - k));
        out[x / 8] = byte;
      }
      break;
    case 4:
      for (int32_t x = 0; x + 1 < width; x += 2)
        out[x / 2] = uint8_t((index[x] & 15) << 4 | (index[x + 1] & 15));
      if (width % 2 != 0)
        out[width / 2] = uint8_t((index[width - 1] & 15) << 4);
      break;
    default:
      std::memcpy(out, index, size_t(width));
      break;
  }
  std::memset(out + used, 0, size_t(rowLength) - used);
}

// Depths 16, 24 and 32: one row of the source, each pixel on its own.
void convertDirectRow(const SourcePixels& from, int32_t width, int32_t y, int32_t bitsPerPixel,
                      uint8_t* out) {
  const uint8_t* in = from.pixels + size_t(y) * from.stride;
  const int red = from.red, blue = from.blue;
  switch (bitsPerPixel) {
    case 16:
      for (int32_t x = 0; x < width; ++x, in += 3, out += 2) {
        const uint16_t word = packRgb565(in[red], in[1], in[blue]);
        out[0] = uint8_t(word >> 8);
        out[1] = uint8_t(word);
      }
      break;
    case 24:
      if (red == 0) {
        std::memcpy(out, in, size_t(width) * 3);
        break;
      }
      for (int32_t x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[red];
        out[1] = in[1];
        out[2] = in[blue];
      }
      break;
    default:
      for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
        out[0] = 0;
        out[1] = in[red];
        out[2] = in[1];
        out[3] = in[blue];
      }
      break;
  }
}

}  // namespace

Status shapeBitmap(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t bytesPerLine,
                   HostBitmap** bitmap) {
  if (height < 0)
    return statusBadFormat;
  // No rows are stored, so none are allocated; the host keeps the height it
  // was made with (0) for its own bounds, the record says the real one.
  const Status status = xwdHostBitmapCreate(width, 0, bitsPerPixel, bytesPerLine, bitmap);
  if (status == statusOk)
    XWD_SET_FIELD(*bitmap, HostBitmap, height, &height);
  return status;
}

Status saveRowLength(int32_t formatCode, int32_t width, int32_t bitsPerPixel, int32_t* length) {
  if (length == nullptr)
    return statusNullArgument;
  if (width < 0)
    return statusBadFormat;
  const bool version6 = formatCode == formatX10Dump || formatCode == formatX10DumpAlt;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 &&
      (version6 || (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))) {
    return statusBadBitsPerPixel;
  }
  const uint64_t pad = version6 ? 32 : uint64_t(x11BitmapPad(width));
  const uint64_t bits = uint64_t(width) * uint64_t(bitsPerPixel);
  const uint64_t bytes = (bits + pad - 1) / pad * pad / 8;
  if (bytes > INT32_MAX)
    return statusBadFormat;
  *length = int32_t(bytes);
  return statusOk;
}

Status toolPrepareSave(HostBitmap* source, HostBitmap** convertedBitmap, int32_t bitsPerPixel,
                       uint32_t* /*flags*/, uint8_t** rowBuffer, int32_t /*one*/,
                       uint64_t convertParamA, uint64_t /*convertParamB*/,
                       ConversionContext** conversionContext) {
  if (source == nullptr || convertedBitmap == nullptr || rowBuffer == nullptr ||
      conversionContext == nullptr) {
    return statusNullArgument;
  }
  const SaveSettings settings = settingsOf(convertParamA);
  const BitmapShape shape = shapeOf(source);
  SourcePixels from;
  Status status = findSourcePixels(source, settings, &from);
  if (status != statusOk)
    return status;
  if (shape.bitsPerPixel != 24)
    return statusBadBitsPerPixel;
  if (shape.width < 1 || shape.height < 0 ||
      (settings.image == nullptr && int64_t(shape.bytesPerLine) < int64_t(shape.width) * 3)) {
    return statusBadFormat;
  }
  int32_t rowLength = 0;
  status = saveRowLength(settings.formatCode, shape.width, bitsPerPixel, &rowLength);
  if (status != statusOk)
    return status;

  // The converted bitmap only gives the shape: every row is made as it is
  // fetched.
  HostBitmap* made = nullptr;
  status = shapeBitmap(shape.width, shape.height, bitsPerPixel, rowLength, &made);
  if (status != statusOk)
    return status;
  OwnedBitmap converted(made);
  auto* context = new (std::nothrow) ConversionContext{};
  auto* buffer = new (std::nothrow) uint8_t[size_t(rowLength)]{};
  IndexedImage* indexed = nullptr;
  if (context == nullptr || buffer == nullptr) {
    status = statusNoMemory;
  } else if (bitsPerPixel <= 8) {
    try {
      indexed = new IndexedImage;
      status = quantizeSource(from, settings, shape, bitsPerPixel, indexed, context->colors);
      keepIndices(context, indexed);
    } catch (const std::bad_alloc&) {
      status = statusNoMemory;
    }
  }
  if (status != statusOk) {
    delete indexed;
    delete[] buffer;
    delete context;
    return status;
  }
  *convertedBitmap = converted.release();
  *rowBuffer = buffer;
  *conversionContext = context;
  return statusOk;
}

Status toolFetchSaveRow(HostBitmap* source, HostBitmap* convertedBitmap, uint8_t* rowBuffer,
                        int32_t rowIndex, int32_t rowCount, uint32_t /*flags*/,
                        uint64_t convertParamA, uint64_t /*convertParamB*/,
                        ConversionContext* conversionContext) {
  if (convertedBitmap == nullptr || rowBuffer == nullptr)
    return statusNullArgument;
  const BitmapShape shape = shapeOf(convertedBitmap);
  const uint8_t* pixels = xwdHostBitmapPixels(convertedBitmap);
  if (pixels == nullptr)
    return statusNullArgument;
  // The buffer holds one row.
  if (rowCount != 1 || rowIndex < 0 || rowIndex >= shape.height)
    return statusBadFormat;
  if (shape.bitsPerPixel > 8) {
    if (source == nullptr)
      return statusNullArgument;
    const BitmapShape from = shapeOf(source);
    SourcePixels found;
    const Status status = findSourcePixels(source, settingsOf(convertParamA), &found);
    if (status != statusOk)
      return status;
    if (from.width != shape.width || from.height != shape.height || from.bitsPerPixel != 24)
      return statusBadFormat;
    convertDirectRow(found, shape.width, rowIndex, shape.bitsPerPixel, rowBuffer);
    return statusOk;
  }
  const IndexedImage* indexed =
      conversionContext == nullptr ? nullptr : keptIndices(conversionContext);
  if (indexed == nullptr)
    return statusNullArgument;
  if (indexed->indices.size() != size_t(shape.width) * size_t(shape.height))
    return statusBadFormat;
  packIndexRow(*indexed, shape.width, rowIndex, shape.bitsPerPixel, rowBuffer, shape.bytesPerLine);
  return statusOk;
}

Status toolFinishSave(HostBitmap* /*source*/, HostBitmap** convertedBitmap, uint32_t* /*flags*/,
                      uint8_t** rowBuffer, ConversionContext** conversionContext) {
  if (convertedBitmap != nullptr) {
    // Back from the module, and destroyed here.
    const OwnedBitmap converted(*convertedBitmap);
    *convertedBitmap = nullptr;
  }
  if (rowBuffer != nullptr) {
    delete[] * rowBuffer;
    *rowBuffer = nullptr;
  }
  if (conversionContext != nullptr) {
    if (*conversionContext != nullptr)
      delete keptIndices(*conversionContext);
    delete *conversionContext;
    *conversionContext = nullptr;
  }
  return statusOk;
}

}  // namespace xwdpicture

#include "png_io.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "colour_census.h"
#include "image_limits.h"
#include "png_rows.h"

namespace xwdtool {

namespace {

void keepMessage(const png_image& png, std::string* detail) {
  if (detail != nullptr)
    *detail = png.message;
}

void putBig32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out->push_back(uint8_t(value >> shift));
}

// Length, type, data and the CRC of type and data.
Status writeChunk(std::FILE* file, const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunk;
  putBig32(&chunk, uint32_t(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  putBig32(&chunk, uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4))));
  return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size() ? statusOk
                                                                          : statusWriteFailed;
}

Status writeHeaderChunks(std::FILE* file, const PngRowSource& source) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::fwrite(signature, 1, sizeof signature, file) != sizeof signature)
    return statusWriteFailed;
  std::vector<uint8_t> header;
  putBig32(&header, source.width);
  putBig32(&header, source.height);
  // Bit depth, colour type, then deflate, filter method 0, no interlace.
  header.insert(header.end(), {source.bitDepth, source.colourType, 0, 0, 0});
  Status status = writeChunk(file, "IHDR", header);
  // The pixels are the screen's own values, which readers take as sRGB.
  if (status == statusOk)
    status = writeChunk(file, "sRGB", {0});
  if (status == statusOk && source.colourType == pngPalette) {
    std::vector<uint8_t> palette;
    for (uint32_t colour : *source.colours)
      palette.insert(palette.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
    status = writeChunk(file, "PLTE", palette);
  }
  return status;
}

// The whole file, from the signature to IEND.
Status writePngFile(std::FILE* file, const PngRowSource& source, const PngDeflateOptions& options,
                    std::string* detail) {
  Status status = writeHeaderChunks(file, source);
  if (status == statusOk)
    status = writePngImageData(file, source, options);
  if (status == statusOk)
    status = writeChunk(file, "IEND", {});
  if (status == statusWriteFailed && detail != nullptr)
    *detail = "the file refused the data";
  return status;
}

}  // namespace

bool looksLikePng(const unsigned char* bytes, size_t count) {
  return count >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

Status readPng(const char* path, RgbImage* image, std::string* detail) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) {
    keepMessage(png, detail);
    png_image_free(&png);
    return statusBadImageData;
  }
  const Status size = checkImageSize(png.width, png.height);
  if (size != statusOk) {
    png_image_free(&png);
    return size;
  }
  png.format = PNG_FORMAT_RGB;
  RgbImage read;  // black under any transparency
  if (makeRgbImage(png.width, png.height, &read) != statusOk ||
      read.rgb.size() != PNG_IMAGE_SIZE(png)) {
    png_image_free(&png);
    return statusNoMemory;
  }
  if (!png_image_finish_read(&png, nullptr, read.rgb.data(), 0, nullptr)) {
    keepMessage(png, detail);
    png_image_free(&png);
    return statusBadImageData;
  }
  *image = std::move(read);
  return statusOk;
}

Status writePng(std::FILE* file, const RgbImage& image, std::string* detail,
                const PngDeflateOptions& options) {
  if (file == nullptr)
    return statusNullArgument;
  if (image.width < 1 || image.height < 1 || image.width > 0x7FFFFFFF ||
      image.height > 0x7FFFFFFF) {
    if (detail != nullptr)
      *detail = "PNG images have at least one row and column";
    return statusBadFormat;
  }
  // Grey when every pixel is; a palette when the colours fit in one.
  ColourCensus census;
  Status status = countColours(image, 256, true, &census);
  const PngColourType type = !census.within ? pngRgb : census.grey ? pngGrey : pngPalette;
  PngRowSource source;
  if (status == statusOk)
    status = pngRowSourceFor(image, type, &census, &source);
  return status == statusOk ? writePngFile(file, source, options, detail) : status;
}

Status writePngValues(std::FILE* file, const XwdValueImage& image, std::string* detail,
                      const PngDeflateOptions& options) {
  if (file == nullptr || image.bitmap == nullptr)
    return statusNullArgument;
  const ValueCensus& census = image.census;
  if (image.width < 1 || image.height < 1 || census.colours.empty())
    return statusBadFormat;
  // What each value becomes: its grey level, or its colour's index.
  const PngColourType type = census.grey ? pngGrey : pngPalette;
  uint8_t map[256];
  for (uint32_t v = 0; v < 256; ++v)
    map[v] = type == pngGrey ? image.colours[v][0] : census.place[v];
  PngRowSource source;
  const Status status =
      pngRowSourceForValues(image.width, image.height, xwdHostBitmapPixels(image.bitmap), type,
                            &census.colours, map, &source);
  return status == statusOk ? writePngFile(file, source, options, detail) : status;
}

}  // namespace xwdtool

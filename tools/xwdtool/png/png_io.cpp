#include "png_io.h"
#include "picture_names.h"

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "alpha_composite.h"
#include "colour_census.h"
#include "picture_size.h"
#include "png_rows.h"

namespace xwdtool {

namespace {

void keepMessage(const png_image& png, std::string* detail) {
  if (detail != nullptr)
    *detail = png.message;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

uint32_t big32(const unsigned char* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Deflate turns at most 1032 bytes into one (a 258-byte match in two bits),
// so a file shorter than its rows / 1032 cannot hold them: refused before
// anything is allocated for them. Only a regular file has a size to check.
Status checkPngRoom(std::FILE* file, std::string* detail) {
  struct stat st;
  unsigned char head[26];
  const bool sized = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  if (!sized || got < sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0)
    return statusOk;  // libpng tells what is wrong with it
  const uint64_t width = big32(head + 16), height = big32(head + 20);
  const uint64_t bitDepth = head[24];
  const int colourType = head[25];
  const uint64_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  if (width == 0 || height == 0 || width > XWD_PICTURE_MAX_SIDE || height > XWD_PICTURE_MAX_SIDE)
    return statusOk;  // refused by the size check with its own reason
  // Rows as stored without interlacing, the fewest bytes: a filter byte each.
  const uint64_t rows = height * (1 + (width * channels * bitDepth + 7) / 8);
  const uint64_t least = rows / 1032;
  if (uint64_t(st.st_size) >= least)
    return statusOk;
  if (detail != nullptr)
    *detail = "too short to hold its image: " + std::to_string(width) + " x " +
              std::to_string(height) + " pixels need at least " + std::to_string(least) +
              " bytes, the file has " + std::to_string(st.st_size);
  return statusTruncated;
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

Status readPng(const char* path, RgbImage* image, std::string* detail, uint64_t* composited) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) {
    if (detail != nullptr)
      *detail = std::strerror(errno);
    return statusOpenFailed;
  }
  Status status = checkPngRoom(file.get(), detail);
  if (status != statusOk)
    return status;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&png, file.get())) {
    keepMessage(png, detail);
    png_image_free(&png);
    return statusBadImageData;
  }
  status = checkImageSize(png.width, png.height, detail);
  if (status != statusOk) {
    png_image_free(&png);
    return status;
  }
  // Alpha (or a tRNS chunk) is read as straight 8-bit samples and composited
  // here, by the formula PAM's alpha gets, not by libpng's linear-light one.
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  RgbImage read;
  read.width = png.width;
  read.height = png.height;
  read.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, read.rgb.data(), 0, nullptr)) {
    keepMessage(png, detail);
    png_image_free(&png);
    return statusBadImageData;
  }
  uint64_t translucent = 0;
  if (alpha) {
    const size_t pixels = size_t(read.width) * read.height;
    for (size_t p = 0; p < pixels; ++p) {
      const uint8_t* in = &read.rgb[p * 4];
      const uint8_t a = in[3];
      translucent += a != 255;
      uint8_t* out = &read.rgb[p * 3];  // never ahead of in
      for (int k = 0; k < 3; ++k)
        out[k] = uint8_t(compositeOnBlack(in[k], a, 255));
    }
    read.rgb.resize(pixels * 3);
    read.rgb.shrink_to_fit();
  }
  if (composited != nullptr)
    *composited = translucent;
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
  if (file == nullptr || image.values.empty())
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
  const Status status = pngRowSourceForValues(image.width, image.height, image.values.data(), type,
                                              &census.colours, map, &source);
  return status == statusOk ? writePngFile(file, source, options, detail) : status;
}

}  // namespace xwdtool

#include "png_io.h"

#include <png.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "alpha_composite.h"
#include "image_limits.h"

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
  if (width == 0 || height == 0 || width > maxImageSide || height > maxImageSide)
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

bool allGrey(const RgbImage& image) {
  for (size_t k = 0; k < image.rgb.size(); k += 3)
    if (image.rgb[k] != image.rgb[k + 1] || image.rgb[k] != image.rgb[k + 2])
      return false;
  return true;
}

// The image's colours in order of first use, or false beyond 256.
bool fewColours(const RgbImage& image, std::vector<uint8_t>* colormap,
                std::vector<uint8_t>* indices) {
  std::map<uint32_t, uint8_t> seen;
  indices->resize(image.rgb.size() / 3);
  for (size_t p = 0; p < indices->size(); ++p) {
    const uint8_t* c = &image.rgb[p * 3];
    const uint32_t key = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    auto found = seen.find(key);
    if (found == seen.end()) {
      if (seen.size() == 256)
        return false;
      found = seen.emplace(key, uint8_t(seen.size())).first;
      colormap->insert(colormap->end(), c, c + 3);
    }
    (*indices)[p] = found->second;
  }
  return true;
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
  status = checkImageSize(png.width, png.height);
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

Status writePng(std::FILE* file, const RgbImage& image, std::string* detail) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  std::vector<uint8_t> grey, colormap, indices;
  const void* pixels = image.rgb.data();
  const void* map = nullptr;
  if (allGrey(image)) {
    png.format = PNG_FORMAT_GRAY;
    grey.resize(image.rgb.size() / 3);
    for (size_t p = 0; p < grey.size(); ++p)
      grey[p] = image.rgb[p * 3];
    pixels = grey.data();
  } else if (fewColours(image, &colormap, &indices)) {
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = uint32_t(colormap.size() / 3);
    pixels = indices.data();
    map = colormap.data();
  } else {
    png.format = PNG_FORMAT_RGB;
  }
  if (!png_image_write_to_stdio(&png, file, 0, pixels, 0, map)) {
    keepMessage(png, detail);
    png_image_free(&png);
    return statusWriteFailed;
  }
  return statusOk;
}

}  // namespace xwdtool

#include "png_io.h"

#include <png.h>

#include <cstring>
#include <map>
#include <vector>

#include "image_limits.h"

namespace xwdtool {

namespace {

void keepMessage(const png_image& png, std::string* detail) {
  if (detail != nullptr)
    *detail = png.message;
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
  RgbImage read;
  read.width = png.width;
  read.height = png.height;
  read.rgb.assign(PNG_IMAGE_SIZE(png), 0);  // black under any transparency
  if (!png_image_finish_read(&png, nullptr, read.rgb.data(), 0, nullptr)) {
    keepMessage(png, detail);
    png_image_free(&png);
    return statusBadImageData;
  }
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

#include "pnm_io.h"
#include "picture_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "alpha_composite.h"
#include "picture_size.h"

namespace xwdtool {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space and # comments to the next character, which it returns.
int nextToken(std::FILE* file) {
  int c = std::getc(file);
  while (c != EOF) {
    if (c == '#') {
      while (c != EOF && c != '\n')
        c = std::getc(file);
    } else if (!isSpace(c)) {
      return c;
    }
    c = std::getc(file);
  }
  return EOF;
}

// A decimal number of at most `most`; false for no digits, a larger value or
// the end of the file. The character after the number is consumed.
bool readNumber(std::FILE* file, uint64_t most, uint64_t* value) {
  int c = nextToken(file);
  if (c < '0' || c > '9')
    return false;
  uint64_t n = 0;
  while (c >= '0' && c <= '9') {
    n = n * 10 + uint64_t(c - '0');
    if (n > most)
      return false;
    c = std::getc(file);
  }
  if (c != EOF && !isSpace(c) && c != '#')
    return false;
  // A comment may end the number; its newline is then the separator.
  if (c == '#')
    while (c != EOF && c != '\n')
      c = std::getc(file);
  *value = n;
  return true;
}

uint8_t scale(uint64_t sample, uint64_t maxval) {
  return uint8_t((sample * 255 + maxval / 2) / maxval);
}

struct Header {
  int kind = 0;  // 1 to 7
  uint64_t width = 0, height = 0, depth = 0, maxval = 1;
};

Status fail(std::string* detail, const char* reason) {
  if (detail != nullptr)
    *detail = reason;
  return statusBadImageData;
}

// PAM: lines of "KEYWORD value" up to ENDHDR.
Status readPamHeader(std::FILE* file, Header* header, std::string* detail) {
  bool haveWidth = false, haveHeight = false, haveDepth = false, haveMaxval = false;
  char word[32];
  for (;;) {
    int c = nextToken(file);
    size_t length = 0;
    while (c != EOF && !isSpace(c) && length + 1 < sizeof word) {
      word[length++] = char(c);
      c = std::getc(file);
    }
    word[length] = '\0';
    if (c == EOF)
      return fail(detail, "PAM header ends before ENDHDR");
    if (std::strcmp(word, "ENDHDR") == 0) {
      while (c != '\n' && c != EOF)
        c = std::getc(file);
      break;
    }
    if (std::strcmp(word, "TUPLTYPE") == 0) {
      while (c != '\n' && c != EOF)
        c = std::getc(file);
      continue;  // the depth says how to read the tuples
    }
    uint64_t value = 0;
    if (!readNumber(file, 0xFFFFFFFF, &value))
      return fail(detail, "bad number in PAM header");
    if (std::strcmp(word, "WIDTH") == 0) {
      header->width = value;
      haveWidth = true;
    } else if (std::strcmp(word, "HEIGHT") == 0) {
      header->height = value;
      haveHeight = true;
    } else if (std::strcmp(word, "DEPTH") == 0) {
      header->depth = value;
      haveDepth = true;
    } else if (std::strcmp(word, "MAXVAL") == 0) {
      header->maxval = value;
      haveMaxval = true;
    } else {
      return fail(detail, "unknown PAM header line");
    }
  }
  if (!haveWidth || !haveHeight || !haveDepth || !haveMaxval)
    return fail(detail, "PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
  if (header->depth < 1 || header->depth > 4)
    return fail(detail, "PAM depth other than 1 to 4");
  return statusOk;
}

Status readHeader(std::FILE* file, Header* header, std::string* detail) {
  int magic[2] = {std::getc(file), std::getc(file)};
  if (magic[0] != 'P' || magic[1] < '1' || magic[1] > '7')
    return fail(detail, "not a Netpbm file");
  header->kind = magic[1] - '0';
  if (header->kind == 7) {
    Status status = readPamHeader(file, header, detail);
    if (status != statusOk)
      return status;
  } else {
    if (!readNumber(file, 0xFFFFFFFF, &header->width) ||
        !readNumber(file, 0xFFFFFFFF, &header->height))
      return fail(detail, "bad width or height");
    header->depth = header->kind == 3 || header->kind == 6 ? 3 : 1;
    if (header->kind != 1 && header->kind != 4 && !readNumber(file, 0xFFFFFFFF, &header->maxval))
      return fail(detail, "bad maximum value");
  }
  if (header->maxval < 1 || header->maxval > 65535)
    return fail(detail, "maximum value outside 1 to 65535");
  return checkImageSize(header->width, header->height, detail);
}

// One sample of a plain (ASCII) file; P1 digits need no separator.
bool plainSample(std::FILE* file, const Header& header, uint64_t* sample) {
  if (header.kind != 1)
    return readNumber(file, header.maxval, sample);
  const int c = nextToken(file);
  if (c != '0' && c != '1')
    return false;
  *sample = uint64_t(c - '0');
  return true;
}

// The bytes the header's image needs at least against those the file has
// after it: a file too short for its image is refused before the image is
// allocated. A plain sample is at least one character (P1) or a digit and a
// separator; only a regular file has a size to check.
Status checkRoom(std::FILE* file, const Header& header, uint64_t rowBytes, std::string* detail) {
  struct stat st;
  const long at = std::ftell(file);
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || at < 0)
    return statusOk;
  const uint64_t have = uint64_t(st.st_size) > uint64_t(at) ? uint64_t(st.st_size) - at : 0;
  // Sides already checked: no overflow.
  const uint64_t samples = header.width * header.height * header.depth;
  const uint64_t need = header.kind == 1   ? samples
                        : header.kind <= 3 ? 2 * samples - 1
                                           : rowBytes * header.height;
  if (have >= need)
    return statusOk;
  if (detail != nullptr)
    *detail = "too short to hold its image: " + std::to_string(header.width) + " x " +
              std::to_string(header.height) + " pixels need at least " + std::to_string(need) +
              " bytes, the file has " + std::to_string(have) + " after its header";
  return statusTruncated;
}

}  // namespace

bool looksLikePnm(const unsigned char* bytes, size_t count) {
  return count >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7';
}

Status readPnm(const char* path, RgbImage* image, std::string* detail, uint64_t* composited) {
  File file(std::fopen(path, "rb"));
  if (!file) {
    if (detail != nullptr)
      *detail = std::strerror(errno);
    return statusOpenFailed;
  }
  Header header;
  Status status = readHeader(file.get(), &header, detail);
  if (status != statusOk)
    return status;
  const bool bits = header.kind == 1 || header.kind == 4;
  const bool plain = header.kind <= 3;
  const uint64_t samples = header.width * header.depth;
  const uint64_t sampleBytes = header.maxval > 255 ? 2 : 1;
  const uint64_t rowBytes = header.kind == 4 ? (header.width + 7) / 8 : samples * sampleBytes;
  status = checkRoom(file.get(), header, rowBytes, detail);
  if (status != statusOk)
    return status;
  uint64_t translucent = 0;
  RgbImage read;
  status = makeRgbImage(uint32_t(header.width), uint32_t(header.height), &read);
  if (status != statusOk)
    return status;
  // 8-bit RGB as the tool holds it (P6, or P7 of depth 3, at maxval 255):
  // the file's bytes are the image's, read in one piece.
  if (!plain && header.depth == 3 && header.maxval == 255) {
    if (std::fread(read.rgb.data(), 1, read.rgb.size(), file.get()) != read.rgb.size())
      return statusTruncated;
    *image = std::move(read);
    return statusOk;
  }
  std::vector<uint64_t> tuple(static_cast<size_t>(samples));
  std::vector<uint8_t> raw(static_cast<size_t>(rowBytes));
  for (uint64_t y = 0; y < header.height; ++y) {
    if (plain) {
      for (uint64_t s = 0; s < samples; ++s)
        if (!plainSample(file.get(), header, &tuple[s]))
          return std::feof(file.get()) ? statusTruncated : fail(detail, "bad sample");
    } else {
      if (std::fread(raw.data(), 1, raw.size(), file.get()) != raw.size())
        return statusTruncated;
      for (uint64_t s = 0; s < samples; ++s) {
        if (header.kind == 4)
          tuple[s] = raw[s / 8] >> (7 - s % 8) & 1;
        else
          tuple[s] = sampleBytes == 2 ? uint64_t(raw[2 * s]) << 8 | raw[2 * s + 1] : raw[s];
        if (tuple[s] > header.maxval)
          return fail(detail, "sample above the maximum value");
      }
    }
    uint8_t* out = &read.rgb[size_t(y * header.width * 3)];
    for (uint64_t x = 0; x < header.width; ++x, out += 3) {
      const uint64_t* t = &tuple[size_t(x * header.depth)];
      if (bits) {
        out[0] = out[1] = out[2] = t[0] ? 0 : 255;  // 1 is black
        continue;
      }
      const bool colour = header.depth >= 3;
      const bool alpha = header.depth == 2 || header.depth == 4;
      uint64_t c[3] = {t[0], colour ? t[1] : t[0], colour ? t[2] : t[0]};
      if (alpha)
        translucent += t[header.depth - 1] != header.maxval;
      for (int k = 0; k < 3; ++k) {
        if (alpha)
          c[k] = compositeOnBlack(c[k], t[header.depth - 1], header.maxval);
        out[k] = scale(c[k], header.maxval);
      }
    }
  }
  if (composited != nullptr)
    *composited = translucent;
  *image = std::move(read);
  return statusOk;
}

Status pnmHeaderText(uint32_t w, uint32_t h, PnmKind kind, std::string* text) {
  char header[96];
  int length = 0;
  switch (kind) {
    case PnmKind::pbm:
      length = std::snprintf(header, sizeof header, "P4\n%u %u\n", w, h);
      break;
    case PnmKind::pgm:
      length = std::snprintf(header, sizeof header, "P5\n%u %u\n255\n", w, h);
      break;
    case PnmKind::ppm:
      length = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", w, h);
      break;
    case PnmKind::pam:
      length = std::snprintf(header, sizeof header,
                             "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
                             w, h);
      break;
  }
  if (length <= 0 || size_t(length) >= sizeof header)
    return statusBadFormat;
  text->assign(header, size_t(length));
  return statusOk;
}

Status writePnmHeader(std::FILE* file, uint32_t w, uint32_t h, PnmKind kind) {
  std::string header;
  if (pnmHeaderText(w, h, kind, &header) != statusOk)
    return statusWriteFailed;
  return std::fwrite(header.data(), 1, header.size(), file) == header.size() ? statusOk
                                                                             : statusWriteFailed;
}

Status writePnm(std::FILE* file, const RgbImage& image, PnmKind kind) {
  const uint32_t w = image.width, h = image.height;
  if (writePnmHeader(file, w, h, kind) != statusOk)
    return statusWriteFailed;
  if (kind == PnmKind::ppm || kind == PnmKind::pam)
    return std::fwrite(image.rgb.data(), 1, image.rgb.size(), file) == image.rgb.size()
               ? statusOk
               : statusWriteFailed;
  std::vector<uint8_t> row(kind == PnmKind::pbm ? (size_t(w) + 7) / 8 : size_t(w));
  for (uint32_t y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* c = &image.rgb[(size_t(y) * w + x) * 3];
      const uint8_t luma = c[0] == c[1] && c[1] == c[2]
                               ? c[0]
                               : uint8_t((299 * c[0] + 587 * c[1] + 114 * c[2] + 500) / 1000);
      if (kind == PnmKind::pgm)
        row[x] = luma;
      else if (luma < 128)
        row[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    if (std::fwrite(row.data(), 1, row.size(), file) != row.size())
      return statusWriteFailed;
  }
  return statusOk;
}

}  // namespace xwdtool

#include "png_io.h"
#include "picture_names.h"

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "alpha_composite.h"
#include "colour_census.h"
#include "picture_size.h"
#include "png_rows.h"

namespace xwdtool {

namespace {

// What libpng may allocate for one chunk it keeps: its own default, set
// here whatever the build's is; a compressed colour profile is the one
// such chunk the reader keeps.
constexpr png_alloc_size_t pngChunkMostBytes = 8000000;

// libpng's words for a failure, kept where the error handler can reach them.
struct PngError {
  char text[200];
};

[[noreturn]] void pngFailed(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message != nullptr ? message : "");
  png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

// A chunk's data is read whole into memory, as long as its length says,
// before libpng can tell it is not there; text, time and the like would be
// kept to the end of the read. Every chunk but the ones that make or
// colour the pixels is skipped as it is read, a piece at a time.
void skipUnusedChunks(png_structp png) {
  static const png_byte used[] = {'b', 'K', 'G', 'D', 0, 'c', 'H', 'R', 'M', 0,
                                  'g', 'A', 'M', 'A', 0, 'i', 'C', 'C', 'P', 0,
                                  's', 'B', 'I', 'T', 0, 's', 'R', 'G', 'B', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, used, int(sizeof used / 5));
}

// What the header says, and the transforms that give 8-bit RGB or RGBA.
struct PngShape {
  uint32_t width = 0;
  uint32_t height = 0;
  bool alpha = false;
  int passes = 1;
};

// Only trivially destructible objects live here: libpng's errors jump out.
bool readPngHeader(png_structp png, png_infop info, PngShape* shape) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_benign_errors(png, 1);
  png_read_info(png, info);
  const int colourType = png_get_color_type(png, info);
  const bool sixteen = png_get_bit_depth(png, info) == 16;
  shape->width = png_get_image_width(png, info);
  shape->height = png_get_image_height(png, info);
  shape->alpha =
      (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  // Straight 8-bit sRGB samples: a 16-bit file without gamma is taken as
  // linear light, one of 8 bits or less as sRGB, as libpng's simplified
  // reader takes them; alpha stays for the tool's own compositing.
  png_set_expand(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
    png_set_gray_to_rgb(png);
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, sixteen ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  if (sixteen)
    png_set_scale_16(png);
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  shape->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == size_t(shape->width) * (shape->alpha ? 4 : 3);
}

// Every pass of every row into rows (height rows of rowBytes); with
// `composite`, one row at a time into scratch and composited into rows.
bool readPngRows(png_structp png, const PngShape& shape, uint8_t* rows, size_t rowBytes,
                 uint8_t* scratch, uint64_t* translucent) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  for (int pass = 0; pass < shape.passes; ++pass) {
    for (uint32_t y = 0; y < shape.height; ++y) {
      uint8_t* row = rows + size_t(y) * rowBytes;
      if (scratch == nullptr) {
        png_read_row(png, row, nullptr);
        continue;
      }
      png_read_row(png, scratch, nullptr);
      for (uint32_t x = 0; x < shape.width; ++x) {
        const uint8_t* in = scratch + size_t(x) * 4;
        *translucent += in[3] != 255;
        for (int k = 0; k < 3; ++k)
          row[size_t(x) * 3 + k] = uint8_t(compositeOnBlack(in[k], in[3], 255));
      }
    }
  }
  return true;
}

// Alpha composited where it stands, RGBA to RGB, in place.
uint64_t compositeInPlace(std::vector<uint8_t>* rgba, size_t pixels) {
  uint64_t translucent = 0;
  for (size_t p = 0; p < pixels; ++p) {
    const uint8_t* in = &(*rgba)[p * 4];
    const uint8_t a = in[3];
    translucent += a != 255;
    uint8_t* out = &(*rgba)[p * 3];  // never ahead of in
    for (int k = 0; k < 3; ++k)
      out[k] = uint8_t(compositeOnBlack(in[k], a, 255));
  }
  rgba->resize(pixels * 3);
  return translucent;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  explicit PngReader(PngError* error) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, pngFailed, pngWarned);
    if (png != nullptr)
      info = png_create_info_struct(png);
  }
  ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

uint32_t big32(const unsigned char* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Deflate turns at most 1032 bytes into one (a 258-byte match in two bits),
// so a file shorter than its rows / 1032 cannot hold them. Both that and the
// picture library's limits are checked on the header, before libpng reads
// anything else; only a regular file has a length to check.
Status checkPngRoom(std::FILE* file, std::string* detail) {
  struct stat st;
  unsigned char head[26];
  const bool sized = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  if (got < sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0)
    return statusOk;  // libpng tells what is wrong with it
  const uint64_t width = big32(head + 16), height = big32(head + 20);
  const uint64_t bitDepth = head[24];
  const int colourType = head[25];
  const uint64_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  if (width == 0 || height == 0)
    return statusOk;  // libpng's to refuse
  const Status status = checkImageSize(width, height, detail);
  if (status != statusOk || !sized)
    return status;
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

// Printable ASCII and Latin-1, what a tEXt chunk holds.
bool latin1Text(const std::string& text) {
  for (const unsigned char c : text)
    if (c < 0x20 || (c > 0x7E && c < 0xA0))
      return false;
  return true;
}

// UTF-8 without control characters, what an iTXt chunk holds.
bool utf8Text(const std::string& text) {
  for (size_t k = 0; k < text.size();) {
    const unsigned char c = text[k];
    const size_t length = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (length == 0 || (length == 1 && c < 0x20) || k + length > text.size())
      return false;
    for (size_t j = 1; j < length; ++j)
      if ((uint8_t(text[k + j]) >> 6) != 2)
        return false;
    k += length;
  }
  return true;
}

// The title as a text chunk: tEXt where Latin-1 holds it, else iTXt where it
// is UTF-8; bytes that are neither are not a text PNG can carry.
Status writeTitle(std::FILE* file, const std::string& title) {
  static const std::string keyword("Title");
  if (title.empty() || title.size() > 65535)
    return statusOk;
  std::vector<uint8_t> data(keyword.begin(), keyword.end());
  data.push_back(0);
  if (latin1Text(title)) {
    data.insert(data.end(), title.begin(), title.end());
    return writeChunk(file, "tEXt", data);
  }
  if (!utf8Text(title))
    return statusOk;
  // Not compressed, no language, no translated keyword.
  data.insert(data.end(), {0, 0, 0, 0});
  data.insert(data.end(), title.begin(), title.end());
  return writeChunk(file, "iTXt", data);
}

// The whole file, from the signature to IEND.
Status writePngFile(std::FILE* file, const PngRowSource& source, const PngDeflateOptions& options,
                    std::string* detail, const std::string& title) {
  Status status = writeHeaderChunks(file, source);
  if (status == statusOk)
    status = writeTitle(file, title);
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
  PngError error{};
  PngReader reader(&error);
  if (reader.info == nullptr)
    return statusNoMemory;
  // libpng refuses a larger header itself; what the rest of a chunk may
  // cost is bounded by skipping it, or for a compressed profile by this.
  png_set_user_limits(reader.png, XWD_PICTURE_MAX_SIDE, XWD_PICTURE_MAX_SIDE);
  png_set_chunk_malloc_max(reader.png, pngChunkMostBytes);
  skipUnusedChunks(reader.png);
  png_init_io(reader.png, file.get());
  PngShape shape;
  const bool readable = readPngHeader(reader.png, reader.info, &shape);
  if (!readable) {
    if (detail != nullptr)
      *detail = error.text[0] != '\0' ? error.text : "rows of an unexpected length";
    return statusBadImageData;
  }
  status = checkImageSize(shape.width, shape.height, detail);
  if (status != statusOk)
    return status;
  RgbImage read;
  read.width = shape.width;
  read.height = shape.height;
  const size_t pixels = size_t(shape.width) * shape.height;
  // One row of RGBA at a time where the rows come in order; an interlaced
  // file fills every row on each pass, so its rows are all held as RGBA.
  const bool wholeRgba = shape.alpha && shape.passes > 1;
  read.rgb.assign(pixels * (wholeRgba ? 4 : 3), 0);
  std::vector<uint8_t> scratch(shape.alpha && !wholeRgba ? size_t(shape.width) * 4 : 0);
  uint64_t translucent = 0;
  if (!readPngRows(reader.png, shape, read.rgb.data(), size_t(shape.width) * (wholeRgba ? 4 : 3),
                   scratch.empty() ? nullptr : scratch.data(), &translucent)) {
    if (detail != nullptr)
      *detail = error.text;
    return statusBadImageData;
  }
  if (wholeRgba)
    translucent = compositeInPlace(&read.rgb, pixels);
  if (composited != nullptr)
    *composited = translucent;
  *image = std::move(read);
  return statusOk;
}

Status writePng(std::FILE* file, const RgbImage& image, std::string* detail,
                const PngDeflateOptions& options, const std::string& title) {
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
  return status == statusOk ? writePngFile(file, source, options, detail, title) : status;
}

Status writePngValues(std::FILE* file, const XwdValueImage& image, std::string* detail,
                      const PngDeflateOptions& options, const std::string& title) {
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
  return status == statusOk ? writePngFile(file, source, options, detail, title) : status;
}

}  // namespace xwdtool

// A PNG's image data deflated on several threads at once. The image is cut
// into bands of whole rows; each band is filtered and deflated on its own,
// with the last 32 KiB of the data before it as the preset dictionary so
// that matches reach across the cut, and flushed to a byte boundary. The
// bands' deflate output joined in order is one deflate stream; with the
// zlib header before it and the Adler-32 of all the data after it (combined
// from each band's), one zlib stream, written as one IDAT chunk a band.
#pragma once

#include <cstdint>
#include <cstdio>

#include "picture_names.h"
#include "png_rows.h"
#include "status_names.h"

namespace xwdtool {

// `xwdtool convert --compression`: fast, default, best, or zlib's level.
constexpr int32_t pngLevelFast = 1;
constexpr int32_t pngLevelDefault = 4;
constexpr int32_t pngLevelBest = 9;

struct PngDeflateOptions {
  int32_t level = pngLevelDefault;  // zlib's 0 (stored) to 9
  uint32_t threads = 0;             // 0: one a usable core, at most 16
  uint64_t bandBytes = 0;           // filtered bytes a band at least; 0: 512 KiB
};

// Writes the IDAT chunks of the source's image to file. statusWriteFailed
// when the file refuses them, statusNoMemory; the source's own failures.
Status writePngImageData(std::FILE* file, const PngRowSource& source,
                         const PngDeflateOptions& options);

}  // namespace xwdtool

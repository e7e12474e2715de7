#include "colour_loss.h"
#include "picture_names.h"

#include <new>
#include <vector>

#include "palette_quantize.h"
#include "rgb565.h"

namespace xwdtool {

namespace {

bool moreColoursThan(const RgbImage& image, uint32_t limit) {
  std::vector<uint32_t> colours;
  try {
    return !distinctColors(image, limit, &colours);
  } catch (const std::bad_alloc&) {
    return true;  // too many to count is more than any palette
  }
}

template <typename Exact>
bool allExact(const RgbImage& image, Exact exact) {
  // The bound k + 2 keeps all three bytes inside the buffer. An image without pixels counts as
  // exact, so it gives no warning.
  for (size_t k = 0; k + 2 < image.rgb.size(); k += 3)
    if (!exact(&image.rgb[k]))
      return false;
  return true;
}

}  // namespace

Status colourLoss(const RgbImage& image, ImageKind kind, int32_t bitsPerPixel, bool dither,
                  std::string* warning) {
  warning->clear();
  const std::string how = dither ? " (error-diffused)" : "";
  if (kind == ImageKind::xwd && bitsPerPixel <= 8) {
    // At 4 bits this is 1 << 4 = 16: an image of 17 colours brings the warning.
    const uint32_t palette = uint32_t(1) << bitsPerPixel;
    if (!moreColoursThan(image, palette))
      return statusOk;
    const std::string count = std::to_string(palette);
    *warning = "more than " + count + " colours: reduced to " +
               (bitsPerPixel == 1 ? std::string("black and white") : "a palette of " + count) +
               how + " at " + std::to_string(bitsPerPixel) + " bit" +
               (bitsPerPixel == 1 ? "" : "s") + " a pixel";
  } else if (kind == ImageKind::xwd && bitsPerPixel == 16) {
    // A level is kept exactly when narrowing and widening it gives the same byte back.
    if (!allExact(image, [](const uint8_t* c) {
          return widen5(narrow5(c[0])) == c[0] && widen6(narrow6(c[1])) == c[1] &&
                 widen5(narrow5(c[2])) == c[2];
        }))
      *warning = "colours rounded to the 5-6-5 levels of 16 bits a pixel";
  } else if (kind == ImageKind::pgm) {
    if (!allExact(image, [](const uint8_t* c) { return c[0] == c[1] && c[1] == c[2]; }))
      *warning = "colours turned into grey levels (PGM holds no colour)";
  } else if (kind == ImageKind::pbm) {
    if (!allExact(image, [](const uint8_t* c) {
          return c[0] == c[1] && c[1] == c[2] && (c[0] == 0 || c[0] == 255);
        }))
      *warning = "reduced to black and white (PBM holds nothing else)";
  }
  return statusOk;
}

}  // namespace xwdtool

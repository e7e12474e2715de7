#include "colour_loss.h"
#include "picture_names.h"

#include "xwd_write.h"

namespace xwdtool {

namespace {

template <typename Exact>
bool allExact(const RgbImage& image, Exact exact) {
  for (size_t k = 0; k + 2 < image.rgb.size(); k += 3)
    if (!exact(&image.rgb[k]))
      return false;
  return true;
}

}  // namespace

Status colourLoss(const RgbImage& image, ImageKind kind, int32_t bitsPerPixel, bool dither,
                  std::string* warning) {
  warning->clear();
  if (kind == ImageKind::xwd) {
    *warning = xwdColourLoss(image, bitsPerPixel, dither);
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

// Images for the peers: exact sources written as Netpbm files, XWD files
// read by the module and by each independent reader, and the comparison of
// what came out with what went in.
#pragma once

#include <cstdint>
#include <string>

#include "peer_programs.h"
#include "pnm_io.h"
#include "rgb_image.h"
#include "xwd_read.h"

namespace interop {

using xwdpicture::RgbImage;

// How an image compares with the truth (or with another reader's image).
enum class Outcome {
  exact,    // every component equal
  close,    // within the tolerance of the case, never exact
  wrong,    // beyond it
  refused,  // the reader gave no image
};
const char* outcomeName(Outcome outcome);

// `refused` when `have` is empty; the size must match for anything else.
Outcome compareImages(const RgbImage& have, const RgbImage& want, int tolerance);
// "(r, g, b) for (r, g, b) at (x, y)" for the first pixel that differs most.
std::string worstPixel(const RgbImage& have, const RgbImage& want);

// A component of `bits` bits widened to 8 by repeating its bits from the top.
uint8_t widen(uint32_t level, uint32_t bits);
// A component of `bits` bits spread evenly over 0 to 255, rounded.
uint8_t scaleLevel(uint32_t level, uint32_t bits);
// The level of `bits` bits nearest to an 8-bit component.
uint32_t nearestLevel(uint8_t value, uint32_t bits);

// Sources whose every colour the named depth holds: colour levels of
// redBits/greenBits/blueBits bits, grey levels, black and white.
RgbImage colourSource(uint32_t width, uint32_t height, uint32_t redBits, uint32_t greenBits,
                      uint32_t blueBits);
// The same levels spread evenly over 0 to 255 (scaleLevel), as X widens them.
RgbImage scaledColourSource(uint32_t width, uint32_t height, uint32_t redBits, uint32_t greenBits,
                            uint32_t blueBits);
RgbImage greySource(uint32_t width, uint32_t height);
RgbImage bilevelSource(uint32_t width, uint32_t height);
// The eight colours of components 0 and 255 only.
RgbImage cornerColourSource(uint32_t width, uint32_t height);

bool writeNetpbm(const std::string& path, const RgbImage& image, xwdtool::PnmKind kind);

enum class Reader { module, xwdtopnm, imageMagick, graphicsMagick, ffmpeg, gimp };
const char* readerName(Reader reader);

struct ReadResult {
  RgbImage image;      // empty when the reader refused
  int32_t status = 0;  // the module's status (Reader::module only)
  std::string error;   // the reader's complaint
  // Reader::module only: what the header says, and what the decode met.
  XwdPictureDescription header{};  // without its colormap
  xwdtool::XwdDecodeReport report;
};

// Reads the XWD file at `path` with `reader`, through a Netpbm file in `scratch`.
ReadResult readXwd(Reader reader, const std::string& path, const TempDir& scratch);

// The independent readers, in the order the tables give their outcomes.
inline constexpr Reader peerReaders[4] = {Reader::xwdtopnm, Reader::imageMagick,
                                          Reader::graphicsMagick, Reader::ffmpeg};
// Each peer reads `file`; its picture against `truth`, within `tolerance`,
// is to be want[k] (a test expectation each). `what` names the file.
void expectPeerOutcomes(const std::string& file, const RgbImage& truth, int tolerance,
                        const Outcome (&want)[4], const TempDir& scratch,
                        const std::string& what = "");

// The part of `image` at (x, y) of width x height; empty when it lies outside.
RgbImage crop(const RgbImage& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

}  // namespace interop

#include "convert_file.h"
#include "picture_names.h"

#include <cerrno>
#include <cstdio>

#include "colour_loss.h"
#include "counted_words.h"
#include "info_report.h"
#include "png_io.h"
#include "pnm_io.h"
#include "pnm_stream.h"
#include "safe_output.h"
#include "system_reason.h"
#include "text_escape.h"
#include "xwd_read.h"
#include "xwd_write.h"

namespace xwdtool {

namespace {

// What a decode met that the picture does not show, one line each.
void decodeWarnings(const std::string& shownName, const XwdDecodeReport& report,
                    std::vector<std::string>* warnings) {
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    const char* text = nullptr;
    if ((report.notes & bit) && xwdPictureNoteText(bit, &text) == statusOk &&
        bit != xwdPictureNoteNameCut)
      warnings->push_back(shownName + ": " + text);
  }
  if (report.undescribedPixels > 0)
    warnings->push_back(
        shownName + ": " +
        counted(report.undescribedPixels, "pixel has a value", "pixels have values") +
        " no colormap entry describes; " + (report.undescribedPixels == 1 ? "it is" : "they are") +
        " black");
}

// A file of none of the kinds read is told so, with the kinds that are: the
// library's words would only say it is not XWD.
std::string decodeFailure(const std::string& shownName, Status status,
                          const XwdDecodeReport& report) {
  if (status == statusNotAnImage)
    return shownName + ": not a file convert reads (it reads " + readableKinds +
           "): " + statusName(status);
  return failureLine(shownName, status, report.problem);
}

// *windowName gets an XWD file's window name.
Status readImage(const XwdModule& module, const InputFile& input, RgbImage* image,
                 std::string* message, std::vector<std::string>* warnings,
                 std::string* windowName) {
  ImageKind kind = ImageKind::unknown;
  Status status = inputKind(input, &kind);
  if (status != statusOk) {
    *message = input.shown + ": cannot read: " + systemReason(errno);
    return status;
  }
  std::string detail;
  uint64_t composited = 0;
  switch (kind) {
    case ImageKind::png:
      status = readPng(input.openPath.c_str(), image, &detail, &composited);
      break;
    case ImageKind::ppm:
      status = readPnm(input.openPath.c_str(), image, &detail, &composited);
      break;
    default: {
      XwdDecodeReport report;
      status = decodeXwd(module, input.openPath.c_str(), image, nullptr, &report);
      *windowName = report.windowName;
      if (status != statusOk)
        *message = decodeFailure(input.shown, status, report);
      else
        decodeWarnings(input.shown, report, warnings);
      return status;
    }
  }
  if (status == statusTruncated && detail.rfind("too short", 0) == 0)
    *message = input.shown + ": " + detail + ": " + statusName(status);
  else if (status != statusOk)
    *message = input.shown + ": cannot read" + (detail.empty() ? "" : " (" + detail + ")") + ": " +
               statusName(status);
  else if (composited > 0)
    warnings->push_back(input.shown + ": " + counted(composited, "pixel", "pixels") +
                        " partly or wholly transparent: composited onto black");
  return status;
}

Status convertXwdToPnm(RunContext* context, const XwdModule& module, const InputFile& input,
                       const std::string& output, PnmKind kind, std::string* message,
                       std::vector<std::string>* warnings, int* outputError) {
  PnmStream stream;
  stream.context = context;
  stream.output = &output;
  stream.kind = kind;
  XwdDecodeReport report;
  Status status =
      decodeXwdRows(module, input.openPath.c_str(), startPnmStream, writePnmRow, &stream, &report);
  status = endPnmStream(&stream, status);
  const std::string shownOut = output == "-" ? "standard output" : shownName(output);
  if (status != statusOk) {
    if (stream.begun)
      safeOutputAbandon(context, &stream.safe);
    if (stream.createFailed)
      *message =
          shownOut + ": cannot create: " +
          (stream.safe.reason.empty() ? systemReason(stream.safe.error) : stream.safe.reason);
    else if (stream.writeFailed && stream.writer.error != 0)
      *message = shownOut + ": cannot write: " + systemReason(*outputError = stream.writer.error);
    else if (stream.writeFailed)
      *message = shownOut + ": cannot write: " + statusName(status);
    else
      *message = decodeFailure(input.shown, status, report);
    return status;
  }
  decodeWarnings(input.shown, report, warnings);
  status = safeOutputCommit(context, &stream.safe);
  for (const std::string& warning : stream.safe.warnings)
    warnings->push_back(shownOut + ": " + warning);
  if (status != statusOk)
    *message = shownOut + ": cannot write: " + systemReason(*outputError = stream.safe.error);
  return status;
}

// values, when not null, stands for the image (PNG output only); a PNG keeps
// the window name as its title.
Status writeImage(const XwdModule& module, const RgbImage& image, const XwdValueImage* values,
                  ImageKind kind, const std::string& path, const ConvertOptions& options,
                  int32_t bitsPerPixel, const std::string& windowName, std::string* detail) {
  if (kind == ImageKind::xwd) {
    EncodeOptions encode;
    encode.formatCode = options.version == 6 ? formatX10Dump : formatX11Dump;
    encode.bitsPerPixel = bitsPerPixel;
    encode.dither = options.dither;
    return encodeXwd(module, image, path.c_str(), encode, detail);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return statusCreateFailed;
  Status status = statusOk;
  switch (kind) {
    case ImageKind::png: {
      PngDeflateOptions png;
      png.level = options.compression;
      png.threads = options.threads;
      status = values != nullptr ? writePngValues(file, *values, detail, png, windowName)
                                 : writePng(file, image, detail, png, windowName);
      break;
    }
    case ImageKind::pam:
      status = writePnm(file, image, PnmKind::pam);
      break;
    case ImageKind::pgm:
      status = writePnm(file, image, PnmKind::pgm);
      break;
    case ImageKind::pbm:
      status = writePnm(file, image, PnmKind::pbm);
      break;
    default:
      status = writePnm(file, image, PnmKind::ppm);
      break;
  }
  if (std::fclose(file) != 0 && status == statusOk)
    status = statusWriteFailed;
  return status;
}

}  // namespace

ImageKind defaultOutputKind(ImageKind inputKind) {
  return inputKind == ImageKind::xwd ? ImageKind::png : ImageKind::xwd;
}

Status convertFile(RunContext* context, const XwdModule& module, const InputFile& input,
                   const std::string& output, ImageKind kind, const ConvertOptions& options,
                   std::string* message, std::vector<std::string>* warnings, int* outputError) {
  *outputError = 0;
  ImageKind from = ImageKind::unknown;
  const bool fromXwd = inputKind(input, &from) == statusOk && from == ImageKind::xwd;
  if (fromXwd && (kind == ImageKind::ppm || kind == ImageKind::pam))
    return convertXwdToPnm(context, module, input, output,
                           kind == ImageKind::pam ? PnmKind::pam : PnmKind::ppm, message, warnings,
                           outputError);
  RgbImage image;
  // An XWD file of one byte a pixel goes to PNG as its values and their
  // colours, without an RGB image; any other, or any failure, as RGB.
  XwdValueImage values;
  bool haveValues = false;
  std::string windowName;
  if (fromXwd && kind == ImageKind::png) {
    XwdDecodeReport report;
    haveValues = decodeXwdValues(module, input.openPath.c_str(), &values, &report) == statusOk;
    if (haveValues) {
      decodeWarnings(input.shown, report, warnings);
      windowName = report.windowName;
    }
  }
  Status status =
      haveValues ? statusOk : readImage(module, input, &image, message, warnings, &windowName);
  if (status != statusOk)
    return status;

  const std::string shownOut = output == "-" ? "standard output" : shownName(output);
  const int32_t bits =
      kind != ImageKind::xwd ? 0
      : options.bitsPerPixel != 0
          ? options.bitsPerPixel
          : defaultXwdDepth(image, options.version == 6 ? formatX10Dump : formatX11Dump);
  std::string loss;
  if (!haveValues)
    colourLoss(image, kind, bits, options.dither, &loss);
  if (!loss.empty())
    warnings->push_back(shownOut + ": " + loss);
  SafeOutput safe;
  status = safeOutputBegin(context, output, &safe);
  if (status != statusOk) {
    *message = shownOut +
               ": cannot create: " + (safe.reason.empty() ? systemReason(safe.error) : safe.reason);
    return status;
  }
  std::string detail;
  errno = 0;
  status = writeImage(module, image, haveValues ? &values : nullptr, kind, safe.writePath, options,
                      bits, windowName, &detail);
  const int error = errno;
  if (status != statusOk) {
    safeOutputAbandon(context, &safe);
    // The system's reason where a write or open was refused; errno says
    // nothing of a failure that was not the system's.
    const bool system = (status == statusWriteFailed || status == statusCreateFailed) && error != 0;
    if (system)
      *outputError = error;
    *message = shownOut + ": cannot write" +
               (system ? ": " + systemReason(error)
                       : (detail.empty() ? "" : " (" + detail + ")") + ": " + statusName(status));
    return status;
  }
  status = safeOutputCommit(context, &safe);
  for (const std::string& warning : safe.warnings)
    warnings->push_back(shownOut + ": " + warning);
  if (status != statusOk)
    *message = shownOut + ": cannot write: " + systemReason(*outputError = safe.error);
  return status;
}

}  // namespace xwdtool

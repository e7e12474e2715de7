#include "convert_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "info_report.h"
#include "png_io.h"
#include "pnm_io.h"
#include "safe_output.h"
#include "xwd_decode.h"
#include "xwd_encode.h"
#include "xwd_values.h"

namespace xwdtool {

namespace {

// PNG and Netpbm files are known by their first bytes; anything else is
// offered to the module, which recognises XWD files.
ImageKind sniffKind(const std::string& path) {
  unsigned char bytes[8] = {};
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  const size_t count = size_t(file.gcount());
  if (looksLikePng(bytes, count))
    return ImageKind::png;
  if (looksLikePnm(bytes, count))
    return ImageKind::ppm;
  return ImageKind::xwd;
}

// Releases the value image however the scope is left, so the early returns in convertFile need no
// release of their own. It only borrows the pointer: the image has to be declared before it, so
// that it still exists when this destructor runs.
struct ValuesRelease {
  XwdValueImage* image;
  ~ValuesRelease() { xwdValueImageRelease(image); }
};

std::string systemReason(int error) {
  return error != 0 ? std::strerror(error) : "failed";
}

// What a decode met that the picture does not show, one line each.
void decodeWarnings(const std::string& shownName, const XwdDecodeReport& report,
                    std::vector<std::string>* warnings) {
  // Shifting bit 31 out leaves 0, which ends the loop after all 32 bits. A bit that has no text is
  // passed over, and xwdHostNoteNameCut is left out on purpose.
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    const char* text = nullptr;
    if ((report.notes & bit) && xwdHostNoteText(bit, &text) == statusOk &&
        bit != xwdHostNoteNameCut)
      warnings->push_back(shownName + ": " + text);
  }
  if (report.undescribedPixels > 0)
    warnings->push_back(shownName + ": " + std::to_string(report.undescribedPixels) +
                        " pixels have values no colormap entry describes; they are black");
}

// One line naming the XWD file a decode failed on.
std::string decodeFailure(const std::string& shownName, Status status,
                          const XwdDecodeReport& report) {
  if (status == statusInconsistentHeader && !report.problem.empty())
    return shownName + ": cannot show its pixels: " + report.problem + ": " + statusName(status);
  return failureLine(shownName, status);
}

Status readImage(const XwdModule& module, const std::string& path, const std::string& shownName,
                 RgbImage* image, std::string* message, std::vector<std::string>* warnings) {
  std::string detail;
  Status status = statusOk;
  switch (sniffKind(path)) {
    case ImageKind::png:
      status = readPng(path.c_str(), image, &detail);
      break;
    case ImageKind::ppm:
      status = readPnm(path.c_str(), image, &detail);
      break;
    default: {
      XwdDecodeReport report;
      status = decodeXwd(module, path.c_str(), image, nullptr, &report);
      if (status != statusOk)
        *message = decodeFailure(shownName, status, report);
      else
        decodeWarnings(shownName, report, warnings);
      return status;
    }
  }
  if (status != statusOk)
    *message = shownName + ": cannot read" + (detail.empty() ? "" : " (" + detail + ")") + ": " +
               statusName(status);
  return status;
}

// XWD to PPM or PAM a row at a time, each written as it is decoded, so that
// no image of the whole file is made. The output is made once the header
// has passed, as the whole-image way makes it after reading.
struct PnmStream {
  const std::string* output = nullptr;
  PnmKind kind = PnmKind::ppm;
  SafeOutput safe;
  std::FILE* file = nullptr;
  bool begun = false;         // the temporary file exists
  bool createFailed = false;  // the output could not be made
  bool writeFailed = false;   // or written
  uint64_t headerBytes = 0;
  uint64_t rowBytes = 0;
  uint32_t next = 0;  // the row that follows the last one written
};

Status startPnmStream(void* context, uint32_t width, uint32_t height) {
  auto* stream = static_cast<PnmStream*>(context);
  Status status = safeOutputBegin(*stream->output, &stream->safe);
  if (status != statusOk) {
    stream->createFailed = true;
    return status;
  }
  stream->begun = true;
  stream->file = std::fopen(stream->safe.temporary.c_str(), "wb");
  status = stream->file != nullptr ? writePnmHeader(stream->file, width, height, stream->kind)
                                   : statusCreateFailed;
  const long header = stream->file != nullptr ? std::ftell(stream->file) : -1;
  if (status == statusOk && header < 0)
    status = statusWriteFailed;
  stream->writeFailed = status != statusOk;
  stream->headerBytes = uint64_t(header);
  stream->rowBytes = uint64_t(width) * 3;
  return status;
}

Status writePnmRow(void* context, uint32_t rowIndex, const uint8_t* rgb) {
  auto* stream = static_cast<PnmStream*>(context);
  // Rows come in order; one out of order goes to its own place.
  if (rowIndex != stream->next &&
      fseeko(stream->file, off_t(stream->headerBytes + rowIndex * stream->rowBytes), SEEK_SET) !=
          0) {
    stream->writeFailed = true;
    return statusWriteFailed;
  }
  if (std::fwrite(rgb, 1, size_t(stream->rowBytes), stream->file) != stream->rowBytes) {
    stream->writeFailed = true;
    return statusWriteFailed;
  }
  stream->next = rowIndex + 1;
  return statusOk;
}

Status convertXwdToPnm(const XwdModule& module, const std::string& path, const std::string& shownIn,
                       const std::string& output, PnmKind kind, std::string* message,
                       std::vector<std::string>* warnings) {
  PnmStream stream;
  stream.output = &output;
  stream.kind = kind;
  XwdDecodeReport report;
  Status status =
      decodeXwdRows(module, path.c_str(), startPnmStream, writePnmRow, &stream, &report);
  if (stream.file != nullptr && std::fclose(stream.file) != 0 && status == statusOk) {
    stream.writeFailed = true;
    status = statusWriteFailed;
  }
  const std::string shownOut = output == "-" ? "standard output" : output;
  if (status != statusOk) {
    if (stream.begun)
      safeOutputAbandon(&stream.safe);
    if (stream.createFailed)
      *message = shownOut + ": cannot create: " + systemReason(stream.safe.error);
    else if (stream.writeFailed)
      *message = shownOut + ": cannot write: " + statusName(status);
    else
      *message = decodeFailure(shownIn, status, report);
    return status;
  }
  decodeWarnings(shownIn, report, warnings);
  status = safeOutputCommit(&stream.safe);
  if (status != statusOk)
    *message = shownOut + ": cannot write: " + systemReason(stream.safe.error);
  return status;
}

// values, when not null, stands for the image (PNG output only).
Status writeImage(const XwdModule& module, const RgbImage& image, const XwdValueImage* values,
                  ImageKind kind, const std::string& path, const ConvertOptions& options,
                  std::string* detail) {
  if (kind == ImageKind::xwd) {
    EncodeOptions encode;
    encode.formatCode = options.version == 6 ? formatX10Dump : formatX11Dump;
    encode.bitsPerPixel = options.bitsPerPixel != 0 ? options.bitsPerPixel
                                                    : defaultXwdDepth(image, encode.formatCode);
    encode.dither = options.dither;
    return encodeXwd(module, image, path.c_str(), encode);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return statusCreateFailed;
  Status status = statusOk;
  switch (kind) {
    case ImageKind::png: {
      PngDeflateOptions png;
      png.level = options.compression;
      status = values != nullptr ? writePngValues(file, *values, detail, png)
                                 : writePng(file, image, detail, png);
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

ImageKind kindFromName(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return ImageKind::unknown;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension)
    c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "xwd")
    return ImageKind::xwd;
  if (extension == "png")
    return ImageKind::png;
  if (extension == "pam")
    return ImageKind::pam;
  if (extension == "ppm" || extension == "pnm")
    return ImageKind::ppm;
  if (extension == "pgm")
    return ImageKind::pgm;
  if (extension == "pbm")
    return ImageKind::pbm;
  return ImageKind::unknown;
}

const char* kindExtension(ImageKind kind) {
  switch (kind) {
    case ImageKind::xwd:
      return "xwd";
    case ImageKind::png:
      return "png";
    case ImageKind::pam:
      return "pam";
    case ImageKind::ppm:
      return "ppm";
    case ImageKind::pgm:
      return "pgm";
    case ImageKind::pbm:
      return "pbm";
    default:
      return "";
  }
}

ImageKind defaultOutputKind(const std::string& input) {
  if (input == "-")
    return ImageKind::unknown;  // not known before it is read
  return sniffKind(input) == ImageKind::xwd ? ImageKind::png : ImageKind::xwd;
}

Status convertFile(const XwdModule& module, const std::string& input, const std::string& output,
                   const ConvertOptions& options, std::string* message,
                   std::vector<std::string>* warnings) {
  std::string path = input;
  const std::string shownIn = input == "-" ? "standard input" : input;
  if (input == "-") {
    int error = 0;
    Status status = spoolStandardInput(&path, &error);
    if (status != statusOk) {
      *message = shownIn + ": cannot read: " + systemReason(error);
      return status;
    }
  }
  ImageKind kind =
      options.outputKind != ImageKind::unknown ? options.outputKind : kindFromName(output);
  if (kind == ImageKind::unknown && output == "-")
    kind = sniffKind(path) == ImageKind::xwd ? ImageKind::png : ImageKind::xwd;

  if ((kind == ImageKind::ppm || kind == ImageKind::pam) && sniffKind(path) == ImageKind::xwd) {
    const Status streamed =
        convertXwdToPnm(module, path, shownIn, output,
                        kind == ImageKind::pam ? PnmKind::pam : PnmKind::ppm, message, warnings);
    if (input == "-")
      unlink(path.c_str());
    return streamed;
  }

  RgbImage image;
  // An XWD file of one byte a pixel goes to PNG as its values and their
  // colours, without an RGB image; any other, or any failure, as RGB.
  XwdValueImage values;
  ValuesRelease releaseValues{&values};
  bool haveValues = false;
  Status status = statusOk;
  if (kind == ImageKind::unknown) {
    *message = output + ": unknown output type (use .xwd, .png, .pam, .ppm, .pgm or .pbm)";
    status = statusFormatUnsupported;
  } else {
    if (kind == ImageKind::png && sniffKind(path) == ImageKind::xwd) {
      XwdDecodeReport report;
      haveValues = decodeXwdValues(module, path.c_str(), &values, &report) == statusOk;
      if (haveValues)
        decodeWarnings(shownIn, report, warnings);
    }
    if (!haveValues)
      status = readImage(module, path, shownIn, &image, message, warnings);
  }
  if (input == "-")
    unlink(path.c_str());
  if (status != statusOk)
    return status;

  const std::string shownOut = output == "-" ? "standard output" : output;
  // Their headers carry no masks, as the writer fills them.
  if (kind == ImageKind::xwd && options.version == 7 &&
      (options.bitsPerPixel == 16 || options.bitsPerPixel == 24))
    warnings->push_back(shownOut + ": other XWD readers cannot tell the colours of a " +
                        std::to_string(options.bitsPerPixel) +
                        "-bit file (its header has no channel masks); 8 and 32 bits they can");
  SafeOutput safe;
  status = safeOutputBegin(output, &safe);
  if (status != statusOk) {
    *message = shownOut + ": cannot create: " + systemReason(safe.error);
    return status;
  }
  std::string detail;
  status = writeImage(module, image, haveValues ? &values : nullptr, kind, safe.temporary, options,
                      &detail);
  if (status != statusOk) {
    safeOutputAbandon(&safe);
    *message = shownOut + ": cannot write" + (detail.empty() ? "" : " (" + detail + ")") + ": " +
               statusName(status);
    return status;
  }
  status = safeOutputCommit(&safe);
  if (status != statusOk)
    *message = shownOut + ": cannot write: " + systemReason(safe.error);
  return status;
}

}  // namespace xwdtool

#include "bench_decode.h"
#include "picture_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "exit_codes.h"
#include "fresh_bytes.h"
#include "module_path.h"
#include "status_names.h"
#include "text_escape.h"
#include "tool_commands.h"
#include "xwdpicture/picture.h"

namespace xwdtool {

namespace {

struct PictureClose {
  void operator()(XwdPicture* picture) const { xwdPictureClose(picture); }
};

// Each row lands in its place, exactly as long as delivered.
struct DeliveredRows {
  std::vector<uint8_t> rows;
};

Status keepRow(void* context, uint32_t rowIndex, const uint8_t* row, uint64_t bytes) {
  auto* kept = static_cast<DeliveredRows*>(context);
  std::memcpy(kept->rows.data() + rowIndex * bytes, row, size_t(bytes));
  return statusOk;
}

}  // namespace

int32_t deliveredRowLength(const XwdModule& module, const char* path, uint64_t* length) {
  XwdPicture* opened = nullptr;
  const Status status = xwdPictureOpen(&module, path, &opened, nullptr);
  const std::unique_ptr<XwdPicture, PictureClose> picture(opened);
  const XwdPictureDescription* d = nullptr;
  if (status == statusOk && xwdPictureGetDescription(picture.get(), &d) == statusOk)
    *length = d->deliveredRowBytes;
  return status;
}

int32_t decodeToBitmap(const XwdModule& module, const char* path) {
  XwdPicture* opened = nullptr;
  Status status = xwdPictureOpen(&module, path, &opened, nullptr);
  const std::unique_ptr<XwdPicture, PictureClose> picture(opened);
  if (status != statusOk)
    return status;
  const XwdPictureDescription* d = nullptr;
  xwdPictureGetDescription(picture.get(), &d);
  // Checked first: the rows are allocated only for a file that holds them.
  status = xwdPictureCheck(picture.get(), nullptr, nullptr);
  DeliveredRows kept;
  if (status == statusOk)
    status = freshBytes(size_t(d->deliveredRowBytes * d->height), &kept.rows);
  if (status == statusOk)
    status = xwdPictureLoadDeliveredRows(picture.get(), nullptr, keepRow, &kept, nullptr, nullptr);
  return status;
}

const CommandHelp& benchDecodeHelp() {
  static const std::vector<OptionSpec> options = {
      {"help", 'h', nullptr, "show this help and exit"},
  };
  static const CommandHelp help{
      "usage: xwdtool bench-decode FILE...\n",
      "Decodes each XWD file through fltLoad into a bitmap of the rows the module\n"
      "delivers and writes nothing: no pixel conversion, no output. What\n"
      "bench/compare-peers.sh times.\n",
      options,
      "FILE must be a regular file: - (standard input) is refused, since a copy of\n"
      "a stream would be timed in place of the file.\n",
      commonFooter};
  return help;
}

int runBenchDecode(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  std::string error;
  if (parseArguments(args, benchDecodeHelp().options, &parsed, &error) != statusOk)
    return usageError("bench-decode", error);
  if (!parsed.options.empty()) {
    std::fputs(helpText(benchDecodeHelp()).c_str(), stdout);
    return exitOk;
  }
  const std::vector<std::string>& files = parsed.operands;
  if (files.empty())
    return usageError("bench-decode", "bench-decode needs at least one file");
  if (std::find(files.begin(), files.end(), "-") != files.end())
    return usageError("bench-decode",
                      "bench-decode reads regular files only, not - (standard input): save the "
                      "stream into a file first");
  XwdModule module;
  std::string message;
  if (loadModule(&module, &message) != statusOk) {
    std::fprintf(stderr, "xwdtool: %s\n", message.c_str());
    return exitUsage;
  }
  bool failed = false;
  for (const std::string& file : files) {
    const Status status = decodeToBitmap(module, file.c_str());
    if (status != statusOk) {
      std::fprintf(stderr, "xwdtool: %s: %s\n", shownName(file).c_str(),
                   statusName(status).c_str());
      failed = true;
    }
  }
  xwdModuleClose(&module);
  return failed ? exitSomeFailed : exitOk;
}

}  // namespace xwdtool

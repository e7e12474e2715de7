// `xwdtool info`: what each file's header says of its pixels.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "exit_codes.h"
#include "info_report.h"
#include "input_file.h"
#include "system_reason.h"
#include "text_escape.h"
#include "tool_commands.h"

namespace xwdtool {

namespace {

const std::vector<OptionSpec>& infoOptions() {
  static const std::vector<OptionSpec> options = {
      {"json", 0, nullptr, "print a JSON array, one object a file on a line of its own"},
      {"colormap", 0, nullptr,
       "list the colormap's entries: index, pixel, 16-bit red, green, blue, flags"},
      {"colours", 0, nullptr, "decode the pixels and count their distinct colours"},
      {"help", 'h', nullptr, "show this help and exit"},
  };
  return options;
}

struct InfoSettings {
  bool json = false;
  bool colormap = false;
  bool colours = false;
};

// The report of one file: its lines on standard output, a failure on
// standard error; the file's status.
Status reportFile(RunContext* context, const XwdModule& module, const std::string& name,
                  const InfoSettings& settings, bool last) {
  const bool json = settings.json;
  InputFile input;
  std::string message;
  XwdInfo info;
  XwdDecodeReport report;
  Status status = inputOpen(context, name, &input, &message);
  if (status == statusOk) {
    status = describeXwd(module, input.openPath.c_str(), &info, &report, settings.colours);
    if (status != statusOk)
      message = failureLine(input.shown, status, report.problem);
    inputClose(context, &input);
  }
  if (status != statusOk)
    std::fprintf(stderr, "xwdtool: %s\n", message.c_str());
  if (json) {
    const std::string object =
        status == statusOk
            ? infoJson(name, info, settings.colormap)
            : failureJson(name, status,
                          input.error != 0 ? systemReason(input.error) : report.problem);
    std::printf("%s%s\n", object.c_str(), last ? "" : ",");
  } else if (status == statusOk) {
    std::fputs(infoText(shownName(name), info, settings.colormap).c_str(), stdout);
  }
  return status;
}

}  // namespace

const CommandHelp& infoHelp() {
  static const CommandHelp help{
      "usage: xwdtool info [--json] [--colormap] [--colours] FILE...\n",
      "Tells what each XWD file's header says of its pixels: a summary line that\n"
      "starts with the file's name, then indented lines of detail (layout, byte and\n"
      "bit order, xoffset, visual class, masks, colormap, window name, place, size\n"
      "and border, notes).\n",
      infoOptions(), "FILE may be -: standard input (copied to a private temporary file first).\n",
      commonFooter};
  return help;
}

int runInfo(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  std::string error;
  if (parseArguments(args, infoOptions(), &parsed, &error) != statusOk)
    return usageError("info", error);
  InfoSettings settings;
  for (const ParsedOption& option : parsed.options) {
    if (option.name == "help") {
      std::fputs(helpText(infoHelp()).c_str(), stdout);
      return exitOk;
    }
    settings.json = settings.json || option.name == "json";
    settings.colormap = settings.colormap || option.name == "colormap";
    settings.colours = settings.colours || option.name == "colours";
  }
  const bool json = settings.json;
  const std::vector<std::string>& files = parsed.operands;
  if (files.empty())
    return usageError("info", "info needs at least one file");
  if (std::count(files.begin(), files.end(), "-") > 1)
    return usageError("info", "standard input (-) can be read only once");

  RunContext context;
  XwdModule module;
  if (startRun(&context, &module) != statusOk)
    return exitUsage;
  bool failed = false;
  if (json)
    std::printf("[\n");
  int outputError = 0;
  for (size_t k = 0; k < files.size() && outputError == 0; ++k) {
    if (reportFile(&context, module, files[k], settings, k + 1 == files.size()) != statusOk)
      failed = true;
    // A reader that went away (a closed pipe) ends the run.
    // errno is still that of the printing, the last thing reportFile did.
    if (std::ferror(stdout) || std::fflush(stdout) != 0)
      outputError = errno != 0 ? errno : EIO;
  }
  if (json && outputError == 0)
    std::printf("]\n");
  if (outputError == 0 && std::fflush(stdout) != 0)
    outputError = errno;
  // A reader that went away wants no more, and no word of it.
  if (outputError != 0 && outputError != EPIPE) {
    std::fprintf(stderr, "xwdtool: standard output: cannot write: %s\n",
                 systemReason(outputError).c_str());
    failed = true;
  }
  finishRun(&context, &module);
  if (outputError == EPIPE)
    return exitOutputClosed;
  return failed ? exitSomeFailed : exitOk;
}

}  // namespace xwdtool

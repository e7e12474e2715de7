// xwdtool: the command-line host of the XWD filter module.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_decode.h"
#include "convert_file.h"
#include "info_report.h"
#include "module_path.h"
#include "safe_output.h"
#include "status_names.h"
#include "xwd_decode.h"
#include "xwdhost/module_loader.h"

namespace {

// The codes info and convert return: 0 when every file worked, 1 when at least one failed while
// the rest were still handled, and 2 when no file was touched because the command line was wrong
// or the module did not load.
constexpr int exitOk = 0;
constexpr int exitSomeFailed = 1;
constexpr int exitUsage = 2;

const char usage[] =
    "usage: xwdtool info [--json] FILE...\n"
    "       xwdtool convert [--version 7|6] [--bits N] [--dither]\n"
    "                       [--compression fast|default|best|0-9] IN OUT\n"
    "       xwdtool convert [options] [--format EXT] -o DIR IN...\n"
    "       xwdtool bench-decode FILE...   (decode into a bitmap, write nothing)\n"
    "FILE, IN and OUT may be - for standard input or output.\n";

// Writes to standard error, so that results piped from standard output stay unmixed, and hands
// back the exit code so that a caller can return the call itself.
int usageError(const char* message) {
  std::fprintf(stderr, "xwdtool: %s\n%s", message, usage);
  return exitUsage;
}

// Reports its own failure, so callers just return exitUsage. Only after true does the caller have
// a module to pass to xwdModuleClose.
bool openModule(XwdModule* module) {
  std::string path;
  Status status = xwdtool::findModulePath(&path);
  if (status == statusOk)
    status = xwdModuleOpen(path.c_str(), module);
  if (status != statusOk) {
    std::fprintf(stderr, "xwdtool: cannot load the filter module %s: %s\n", path.c_str(),
                 xwdtool::statusName(status).c_str());
    return false;
  }
  return true;
}

// Sorts all arguments before loading the module or printing, so that a bad option late in the line
// leaves no half-written output and --json counts wherever it stands.
int runInfo(const std::vector<std::string>& args) {
  bool json = false;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    // A lone "-" is one character long, so it passes the option test and lands among the files as
    // standard input.
    if (arg == "--json")
      json = true;
    else if (arg.size() > 1 && arg[0] == '-')
      return usageError(("unknown option " + arg).c_str());
    else
      files.push_back(arg);
  }
  if (files.empty())
    return usageError("info needs at least one file");
  XwdModule module;
  if (!openModule(&module))
    return exitUsage;
  bool failed = false;
  if (json)
    std::printf("[\n");
  for (size_t k = 0; k < files.size(); ++k) {
    xwdtool::XwdInfo info;
    std::string path = files[k];
    int error = 0;
    // For standard input path may be changed to the name of a copy, while files[k] stays "-" for
    // the report and the failure line.
    Status status = files[k] == "-" ? xwdtool::spoolStandardInput(&path, &error) : statusOk;
    if (status == statusOk)
      status = xwdtool::describeXwd(module, path.c_str(), &info);
    // The copy goes whether or not describing it worked. If path is still "-" there is no copy,
    // and nothing may be unlinked.
    if (files[k] == "-" && path != "-")
      unlink(path.c_str());
    if (status != statusOk) {
      failed = true;
      std::fprintf(stderr, "xwdtool: %s\n", xwdtool::failureLine(files[k], status).c_str());
    }
    // A failed file gets an object too, besides its line on standard error, so the array has one
    // element per argument in the order given. With three files the first two objects are followed
    // by a comma.
    if (json) {
      const std::string object = status == statusOk ? xwdtool::infoJson(files[k], info)
                                                    : xwdtool::failureJson(files[k], status);
      std::printf("%s%s\n", object.c_str(), k + 1 < files.size() ? "," : "");
    } else if (status == statusOk) {
      std::fputs(xwdtool::infoText(files[k], info).c_str(), stdout);
    }
  }
  if (json)
    std::printf("]\n");
  xwdModuleClose(&module);
  return failed ? exitSomeFailed : exitOk;
}

// Takes one to three decimal digits, without sign or space, so the result is at most 999 and
// cannot overflow. For "24", n goes 0, 2, 24. On failure *value keeps what it had, since it is
// written only after the last digit has passed.
bool parseNumber(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 3)
    return false;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    n = n * 10 + (c - '0');
  }
  *value = n;
  return true;
}

// Depths 1, 4 and 8 pass for either version, the deeper ones for version 7 alone: 24 is true with
// 7 and false with 6.
bool validDepth(int32_t version, int32_t bits) {
  if (bits == 1 || bits == 4 || bits == 8)
    return true;
  return version == 7 && (bits == 16 || bits == 24 || bits == 32);
}

// The file name without its directory and extension.
std::string stem(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last extension goes: "in/b.tar.xwd" gives "b.tar". A dot in front is part of the
  // name, so ".xwd" stays whole instead of becoming empty.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0)
    name.resize(dot);
  return name;
}

// Works in three steps: read the options, pair each input with its output, then convert the pairs
// with one loaded module. Usage errors are all found in the first two, before the module is opened
// or a file is written.
int runConvert(const std::vector<std::string>& args) {
  xwdtool::ConvertOptions options;
  std::string directory;
  bool haveDirectory = false;
  std::vector<std::string> files;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    const bool hasValue = k + 1 < args.size();
    if (arg == "--version" || arg == "--bits" || arg == "--format" || arg == "--compression" ||
        arg == "-o") {
      if (!hasValue)
        return usageError((arg + " needs a value").c_str());
      // Moves k past the value, which is taken as it stands even when it begins with a dash: "-o
      // --dither" names a directory.
      const std::string& value = args[++k];
      if (arg == "--version") {
        if (!parseNumber(value, &options.version) || (options.version != 7 && options.version != 6))
          return usageError("--version takes 7 or 6");
      } else if (arg == "--bits") {
        // Zero is refused here because the check after the loop reads 0 as no --bits given. Other
        // odd numbers, such as 5, get through to that check.
        if (!parseNumber(value, &options.bitsPerPixel) || options.bitsPerPixel == 0)
          return usageError("--bits takes 1, 4, 8, 16, 24 or 32");
      } else if (arg == "--compression") {
        // Words are tried before digits. parseNumber admits up to 999, so the upper limit needs
        // its own test; a minus sign already fails as a non-digit.
        if (value == "fast")
          options.compression = xwdtool::pngLevelFast;
        else if (value == "default")
          options.compression = xwdtool::pngLevelDefault;
        else if (value == "best")
          options.compression = xwdtool::pngLevelBest;
        else if (!parseNumber(value, &options.compression) || options.compression > 9)
          return usageError("--compression takes fast, default, best or a level from 0 to 9");
      } else if (arg == "--format") {
        // The dot turns a bare extension into the ending of a file name, which is what
        // kindFromName looks at.
        options.outputKind = xwdtool::kindFromName("." + value);
        if (options.outputKind == xwdtool::ImageKind::unknown)
          return usageError("--format takes xwd, png, pam, ppm, pgm or pbm");
      } else {
        directory = value;
        haveDirectory = true;
      }
    } else if (arg == "--dither") {
      options.dither = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError(("unknown option " + arg).c_str());
    } else {
      files.push_back(arg);
    }
  }
  // Depth and version are compared only once all options are read, since "--bits 24 --version 6"
  // and the reverse order must be refused alike.
  if (options.bitsPerPixel != 0 && !validDepth(options.version, options.bitsPerPixel))
    return usageError(options.version == 7 ? "version 7 files take --bits 1, 4, 8, 16, 24 or 32"
                                           : "version 6 files take --bits 1, 4 or 8");
  if (!haveDirectory && files.size() != 2)
    return usageError("convert takes IN OUT, or -o DIR and inputs");
  if (haveDirectory && files.empty())
    return usageError("convert -o DIR needs at least one input");

  // Each input with the output it goes to.
  std::vector<std::pair<std::string, std::string>> jobs;
  if (!haveDirectory) {
    jobs.emplace_back(files[0], files[1]);
  } else {
    for (const std::string& input : files) {
      // --format settles the kind for every input; without it each input's own name does, so one
      // run may write several kinds.
      xwdtool::ImageKind kind = options.outputKind != xwdtool::ImageKind::unknown
                                    ? options.outputKind
                                    : xwdtool::defaultOutputKind(input);
      if (kind == xwdtool::ImageKind::unknown)
        return usageError("standard input with -o DIR needs --format");
      // "-" has no file name to take a stem from, so its output is called stdin.
      const std::string name = input == "-" ? "stdin" : stem(input);
      jobs.emplace_back(input, directory + "/" + name + "." + xwdtool::kindExtension(kind));
    }
  }

  XwdModule module;
  if (!openModule(&module))
    return exitUsage;
  // The counter is for a person watching several conversions; it is left out when standard error
  // goes to a file or pipe, where the control codes would be clutter.
  const bool progress = jobs.size() > 1 && isatty(STDERR_FILENO);
  bool failed = false;
  for (size_t k = 0; k < jobs.size(); ++k) {
    if (progress)
      std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", k + 1, jobs.size(), jobs[k].first.c_str());
    std::string message;
    std::vector<std::string> warnings;
    // A failure is noted and the loop goes on, so one bad input does not hold up the others.
    const Status status =
        xwdtool::convertFile(module, jobs[k].first, jobs[k].second, options, &message, &warnings);
    // The counter line has no newline, so each message first returns to column one and erases it;
    // otherwise the text would be appended to the counter.
    for (const std::string& warning : warnings)
      std::fprintf(stderr, "%sxwdtool: warning: %s\n", progress ? "\r\033[K" : "", warning.c_str());
    if (status != statusOk) {
      failed = true;
      std::fprintf(stderr, "%sxwdtool: %s\n", progress ? "\r\033[K" : "", message.c_str());
    }
  }
  if (progress)
    std::fprintf(stderr, "\r\033[K");
  xwdModuleClose(&module);
  return failed ? exitSomeFailed : exitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return usageError("no command");
  const std::string command = argv[1];
  // Needs the argc test above: with a single argument the range would start beyond its end.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "info")
    return runInfo(args);
  if (command == "bench-decode")
    return xwdtool::runBenchDecode(args);
  if (command == "convert")
    return runConvert(args);
  if (command == "--help" || command == "-h" || command == "help") {
    // Help that was asked for is a result, so it goes to standard output with code 0, unlike the
    // same text after a mistake.
    std::fputs(usage, stdout);
    return exitOk;
  }
  return usageError(("unknown command " + command).c_str());
}

// xwdtool: the command-line host of the XWD filter module.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "info_report.h"
#include "module_path.h"
#include "status_names.h"
#include "xwd_decode.h"
#include "xwdhost/module_loader.h"

namespace {

constexpr int exitOk = 0;
constexpr int exitSomeFailed = 1;
constexpr int exitUsage = 2;

const char usage[] =
    "usage: xwdtool info [--json] FILE...\n"
    "       xwdtool convert [--version 7|6] [--bits N] [--dither] IN OUT\n"
    "       xwdtool convert [options] [--format EXT] -o DIR IN...\n"
    "FILE, IN and OUT may be - for standard input or output.\n";

int usageError(const char* message) {
  std::fprintf(stderr, "xwdtool: %s\n%s", message, usage);
  return exitUsage;
}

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

int runInfo(const std::vector<std::string>& args) {
  bool json = false;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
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
    const Status status = xwdtool::describeXwd(module, files[k].c_str(), &info);
    if (status != statusOk) {
      failed = true;
      std::fprintf(stderr, "xwdtool: %s\n", xwdtool::failureLine(files[k], status).c_str());
    }
    if (json) {
      const std::string object = status == statusOk ? xwdtool::infoJson(files[k], info)
                                                    : xwdtool::failureJson(files[k], status);
      std::printf("%s%s\n", object.c_str(), k + 1 < files.size() ? "," : "");
    } else if (status == statusOk) {
      std::printf("%s\n", xwdtool::infoLine(files[k], info).c_str());
    }
  }
  if (json)
    std::printf("]\n");
  xwdModuleClose(&module);
  return failed ? exitSomeFailed : exitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return usageError("no command");
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "info")
    return runInfo(args);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(usage, stdout);
    return exitOk;
  }
  return usageError(("unknown command " + command).c_str());
}

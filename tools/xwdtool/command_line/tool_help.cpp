#include <cstdio>

#include "exit_codes.h"
#include "tool_commands.h"

namespace xwdtool {

namespace {

const char toolSynopsis[] =
    "usage: xwdtool COMMAND [OPTION]... [FILE]...\n"
    "       xwdtool help [COMMAND]\n"
    "       xwdtool --version\n";

const char toolDescription[] =
    "Inspects and converts XWD (X Window Dump) files, versions 7 and 6, through\n"
    "the XWD filter module.\n"
    "\n"
    "Commands:\n"
    "  info          tell what each file's header says of its pixels\n"
    "  convert       convert between XWD, PNG and Netpbm files\n"
    "  bench-decode  decode XWD files into bitmaps and write nothing (for timing)\n"
    "  help          show this help, or a command's: xwdtool help convert\n";

const std::vector<OptionSpec> toolOptions = {
    {"help", 'h', nullptr, "show this help and exit"},
    {"version", 0, nullptr, "show the version and exit"},
};

}  // namespace

const char commonFooter[] =
    "Exit status:\n"
    "  0      every file succeeded\n"
    "  1      some file failed; each failure is named on standard error\n"
    "  2      a usage error, a run refused before any work, or no module to load\n"
    "  128+N  stopped by signal N (SIGINT, SIGTERM, SIGHUP), leaving no file behind\n"
    "\n"
    "Environment:\n"
    "  XWDTOOL_MODULE  the filter module to load (default: lib/libxwdfilter.so\n"
    "                  beside the tool's bin/ folder)\n"
    "  TMPDIR          where streams are copied before they are read (default /tmp)\n";

bool commandHelp(const std::string& command, std::string* text) {
  const CommandHelp* help = nullptr;
  CommandHelp tool{toolSynopsis, toolDescription, toolOptions,
                   "For info and convert, a file may be -: standard input, or as OUT standard\n"
                   "output. bench-decode reads regular files only.\n",
                   commonFooter};
  if (command.empty() || command == "help")
    help = &tool;
  else if (command == "info")
    help = &infoHelp();
  else if (command == "convert")
    help = &convertHelp();
  else if (command == "bench-decode")
    help = &benchDecodeHelp();
  if (help == nullptr)
    return false;
  *text = helpText(*help);
  return true;
}

std::string versionText() {
  return std::string("xwdtool (xwdfilter) ") + XWDTOOL_VERSION + "\n";
}

int usageError(const std::string& command, const std::string& message) {
  const std::string help = command.empty() ? "xwdtool --help" : "xwdtool " + command + " --help";
  std::fprintf(stderr, "xwdtool: %s\nTry '%s' for more information.\n", message.c_str(),
               help.c_str());
  return exitUsage;
}

}  // namespace xwdtool

// xwdtool: the command-line host of the XWD filter module.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_decode.h"
#include "exit_codes.h"
#include "text_escape.h"
#include "tool_commands.h"

int main(int argc, char** argv) {
  using namespace xwdtool;
  if (argc < 2)
    return usageError("", "no command");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "info")
    return runInfo(args);
  if (command == "convert")
    return runConvert(args);
  if (command == "bench-decode")
    return runBenchDecode(args);
  if (command == "--version") {
    std::fputs(versionText().c_str(), stdout);
    return exitOk;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    std::string text;
    const std::string topic = command == "help" && !args.empty() ? args[0] : "";
    if (args.size() > 1 || !commandHelp(topic, &text))
      return usageError("", "help takes one command: info, convert or bench-decode");
    std::fputs(text.c_str(), stdout);
    return exitOk;
  }
  return usageError("", "unknown command " + shownName(command));
}

// The tool's commands, each given the arguments after its name and
// returning the exit code (exit_codes.h), and their help.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "run_context.h"
#include "xwdhost/module_loader.h"

namespace xwdtool {

int runInfo(const std::vector<std::string>& args);
int runConvert(const std::vector<std::string>& args);

const CommandHelp& infoHelp();
const CommandHelp& convertHelp();
const CommandHelp& benchDecodeHelp();
// The exit codes and the environment, ending every help.
extern const char commonFooter[];

// The help of the tool ("" or "help") or of one command; false for a
// command that does not exist.
bool commandHelp(const std::string& command, std::string* text);
// "xwdtool (xwdfilter) 0.1.0", from the build's project version.
std::string versionText();
// What info and convert do before their files: the run's context (with the
// signals' watcher started) and the module loaded. The failure is printed.
Status startRun(RunContext* context, XwdModule* module);
Status finishRun(RunContext* context, XwdModule* module);

// A usage error: the message and how to get help, on standard error.
int usageError(const std::string& command, const std::string& message);

}  // namespace xwdtool

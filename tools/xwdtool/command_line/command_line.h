// The tool's command lines: options from a table, as users of Unix tools
// expect them, and the help text made from the same table.
//
// Accepted forms: --name value, --name=value, -x value, -xvalue; flags as
// --name or -x. Options may come before or after the operands; "--" ends
// them, and "-" alone is an operand (standard input or output).
#pragma once

#include <string>
#include <vector>

#include "picture_names.h"
#include "status_names.h"

namespace xwdtool {

struct OptionSpec {
  const char* name;   // the long name without "--": "bits"
  char shortName;     // 'o', or 0 for none
  const char* value;  // what the value looks like in help ("N"); null for a flag
  const char* help;   // one line; null keeps the option out of the help
};

struct ParsedOption {
  std::string name;   // the long name, whichever form was used
  std::string value;  // empty for a flag
};

struct ParsedArguments {
  std::vector<ParsedOption> options;  // in command-line order
  std::vector<std::string> operands;
};

// statusBadFormat with *error ("unknown option --x", "--bits needs a
// value", "--dither takes no value") for a usage error.
Status parseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& table,
                      ParsedArguments* parsed, std::string* error);

struct CommandHelp {
  const char* synopsis;     // "usage: ..." lines, each ending in a newline
  const char* description;  // paragraphs, each line ending in a newline
  std::vector<OptionSpec> options;
  const char* operands;  // what the operands may be, after the options; null for none
  const char* footer;    // after that
};

// synopsis, description, "Options:" with one aligned line an option,
// operands, footer.
std::string helpText(const CommandHelp& help);

}  // namespace xwdtool

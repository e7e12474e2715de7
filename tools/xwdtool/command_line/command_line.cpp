#include "command_line.h"

#include <algorithm>

namespace xwdtool {

namespace {

const OptionSpec* findLong(const std::vector<OptionSpec>& table, const std::string& name) {
  for (const OptionSpec& option : table)
    if (name == option.name)
      return &option;
  return nullptr;
}

const OptionSpec* findShort(const std::vector<OptionSpec>& table, char name) {
  for (const OptionSpec& option : table)
    if (option.shortName != 0 && option.shortName == name)
      return &option;
  return nullptr;
}

std::string optionLabel(const OptionSpec& option) {
  std::string label = option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
  label += std::string("--") + option.name;
  if (option.value != nullptr)
    label += std::string(" ") + option.value;
  return label;
}

}  // namespace

Status parseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& table,
                      ParsedArguments* parsed, std::string* error) {
  ParsedArguments found;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "--") {
      found.operands.insert(found.operands.end(), args.begin() + long(k) + 1, args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      found.operands.push_back(arg);
      continue;
    }
    const OptionSpec* option = nullptr;
    std::string value;
    bool attached = false;
    std::string shownName;
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      shownName = arg.substr(0, equals);
      option = findLong(table, arg.substr(2, equals == std::string::npos ? equals : equals - 2));
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        attached = true;
      }
    } else {
      shownName = arg.substr(0, 2);
      option = findShort(table, arg[1]);
      if (arg.size() > 2) {
        value = arg.substr(2);
        attached = true;
      }
    }
    if (option == nullptr) {
      *error = "unknown option " + shownName;
      return statusBadFormat;
    }
    if (option->value == nullptr && attached) {
      *error = shownName + " takes no value";
      return statusBadFormat;
    }
    if (option->value != nullptr && !attached) {
      if (k + 1 >= args.size()) {
        *error = shownName + " needs a value";
        return statusBadFormat;
      }
      value = args[++k];
    }
    found.options.push_back({option->name, value});
  }
  *parsed = std::move(found);
  return statusOk;
}

std::string helpText(const CommandHelp& help) {
  std::string text = std::string(help.synopsis) + "\n" + help.description;
  size_t width = 0;
  for (const OptionSpec& option : help.options)
    if (option.help != nullptr)
      width = std::max(width, optionLabel(option).size());
  text += "\nOptions:\n";
  for (const OptionSpec& option : help.options) {
    if (option.help == nullptr)
      continue;
    const std::string label = optionLabel(option);
    text += "  " + label + std::string(width + 2 - label.size(), ' ');
    // Words wrapped at 79 columns, continued under the first.
    size_t column = width + 4;
    const std::string words = option.help;
    for (size_t at = 0; at < words.size();) {
      size_t end = words.find(' ', at);
      if (end == std::string::npos)
        end = words.size();
      const size_t length = end - at;
      if (column > width + 4 && column + 1 + length > 79) {
        text += "\n" + std::string(width + 4, ' ');
        column = width + 4;
      } else if (column > width + 4) {
        text += ' ';
        ++column;
      }
      text.append(words, at, length);
      column += length;
      at = end + 1;
    }
    text += "\n";
  }
  if (help.operands != nullptr && *help.operands != '\0')
    text += std::string("\n") + help.operands;
  if (help.footer != nullptr && *help.footer != '\0')
    text += std::string("\n") + help.footer;
  return text;
}

}  // namespace xwdtool

#include "command_line.h"

#include <algorithm>

namespace xwdtool {

namespace {

const OptionSpec* findLong(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& spec : specs)
    if (name == spec.name)
      return &spec;
  return nullptr;
}

const OptionSpec* findShort(const std::vector<OptionSpec>& specs, char name) {
  for (const OptionSpec& spec : specs)
    if (spec.shortName != 0 && spec.shortName == name)
      return &spec;
  return nullptr;
}

std::string optionLabel(const OptionSpec& spec) {
  std::string label = spec.shortName != 0 ? std::string("-") + spec.shortName + ", " : "    ";
  label += std::string("--") + spec.name;
  if (spec.value != nullptr)
    label += std::string(" ") + spec.value;
  return label;
}

}  // namespace

Status parseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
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
    const OptionSpec* spec = nullptr;
    std::string value;
    bool attached = false;
    std::string shownName;
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      shownName = arg.substr(0, equals);
      spec = findLong(specs, arg.substr(2, equals == std::string::npos ? equals : equals - 2));
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        attached = true;
      }
    } else {
      shownName = arg.substr(0, 2);
      spec = findShort(specs, arg[1]);
      if (arg.size() > 2) {
        value = arg.substr(2);
        attached = true;
      }
    }
    if (spec == nullptr) {
      *error = "unknown option " + shownName;
      return statusBadFormat;
    }
    if (spec->value == nullptr && attached) {
      *error = shownName + " takes no value";
      return statusBadFormat;
    }
    if (spec->value != nullptr && !attached) {
      if (k + 1 >= args.size()) {
        *error = shownName + " needs a value";
        return statusBadFormat;
      }
      value = args[++k];
    }
    found.options.push_back({spec->name, value});
  }
  *parsed = std::move(found);
  return statusOk;
}

std::string helpText(const CommandHelp& help) {
  std::string text = std::string(help.synopsis) + "\n" + help.description;
  size_t width = 0;
  for (const OptionSpec& spec : help.options)
    if (spec.help != nullptr)
      width = std::max(width, optionLabel(spec).size());
  text += "\nOptions:\n";
  for (const OptionSpec& spec : help.options) {
    if (spec.help == nullptr)
      continue;
    const std::string label = optionLabel(spec);
    text += "  " + label + std::string(width + 2 - label.size(), ' ');
    // Words wrapped at 79 columns, continued under the first.
    size_t column = width + 4;
    const std::string words = spec.help;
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
  if (help.footer != nullptr && *help.footer != '\0')
    text += std::string("\n") + help.footer;
  return text;
}

}  // namespace xwdtool

#include "command_table.h"

#include <algorithm>

namespace {

// Another name for --help.
constexpr std::string_view kShortHelp = "-h";

}  // namespace

std::vector<std::string> Operands(std::vector<std::string> args) {
  const auto end_of_options = std::find(args.begin(), args.end(), "--");
  if (end_of_options != args.end()) args.erase(end_of_options);
  return args;
}

std::string CommandUsage(std::string_view program,
                         std::span<const Command> commands,
                         std::string_view summary, std::string_view notes) {
  std::size_t name_width = 0;
  for (const Command& command : commands) {
    name_width = std::max(name_width, command.name.size());
  }
  std::string usage;
  for (const Command& command : commands) {
    usage += usage.empty() ? "用法: " : "      ";
    usage += program;
    usage += ' ';
    usage += command.name;
    if (!command.synopsis.empty()) {
      usage += ' ';
      usage += command.synopsis;
    }
    usage += '\n';
  }
  usage += summary;
  usage += '\n';
  for (const Command& command : commands) {
    usage += "  ";
    usage += command.name;
    usage.append(name_width + 2 - command.name.size(), ' ');
    usage += command.description;
    usage += '\n';
  }
  usage += notes;
  return usage;
}

int RunCommand(std::span<const Command> commands, int argc, char** argv,
               int (*usage_error)(std::string_view what)) {
  int first = 1;
  const bool no_options = argc > first && argv[first] == std::string_view("--");
  if (no_options) ++first;
  if (argc <= first) return usage_error("缺少命令");
  const std::string_view given = argv[first];
  const std::string_view name =
      given == kShortHelp ? std::string_view("--help") : given;
  for (const Command& command : commands) {
    if (command.name != name || (no_options && name.starts_with('-'))) {
      continue;
    }
    const Invocation invocation{
        std::vector<std::string>(argv + first + 1, argv + argc)};
    if (!command.takes_arguments && !invocation.args.empty()) {
      return usage_error(std::string(given) + " 不带参数");
    }
    return command.run(invocation);
  }
  return usage_error("未知命令: " + std::string(given));
}

// The command line of a program made of named commands (varneth-papers,
// varneth-classes): a table of the commands, the usage text it makes, and
// the choice of the command that the arguments name. Each program keeps its
// own table, its own words around the usage and its own usage error; the
// table promises that both programs read and describe their commands alike.

#ifndef TOOLS_COMMAND_TABLE_H_
#define TOOLS_COMMAND_TABLE_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a command is handed: the arguments after its name, as given.
struct Invocation {
  std::vector<std::string> args;
};

// One command of a program.
struct Command {
  std::string_view name;
  std::string_view synopsis;     // what follows the name in the usage text
  std::string_view description;  // its line in the usage text
  // Whether the command reads its arguments itself; otherwise it takes none.
  bool takes_arguments;
  int (*run)(const Invocation& invocation);
};

// The operands among `args`: all of them, without the first "--", which
// ends the options so that an operand (a user name) may begin with "-".
std::vector<std::string> Operands(std::vector<std::string> args);

// The usage text of `program`: a line for each of `commands` with its
// synopsis, then `summary` (a line of its own), a line for each command
// with its description, the descriptions in one column, then `notes`.
std::string CommandUsage(std::string_view program,
                         std::span<const Command> commands,
                         std::string_view summary, std::string_view notes);

// Runs the command of `commands` that `argv` names ("-h" names "--help"),
// handing it the arguments after its name, and returns its status. A "--"
// before the name ends the options there: the name is then no option. When
// no command is named, the name is unknown, or a command that takes no
// arguments is given some, returns what `usage_error` returns for the line
// that says so (without "错误：" and the line's end).
int RunCommand(std::span<const Command> commands, int argc, char** argv,
               int (*usage_error)(std::string_view what));

#endif  // TOOLS_COMMAND_TABLE_H_

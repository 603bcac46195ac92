#ifndef PAPERS_COMPOSE_H_
#define PAPERS_COMPOSE_H_

// The "compose" and "recipes" commands of varneth-papers:
//
//   compose USER RECIPE [--versions N] [--seed S] [--allow-repeats]
//       composes the papers of a recipe (a built-in recipe's name or a path
//       to a ".toml" file) for the teacher USER, versions A to D, and saves
//       them in the teacher's directory; prints each saved paper's path
//   compose USER RECIPE --class CLASS [--seed S]
//       composes a class set: one paper per pupil of the teacher's class
//       CLASS, no two alike, pupils next to each other by 学号 sharing as
//       few questions as the recipe allows; records the set in the class
//       store and prints "套卷 <id>", then "<path>\t<学号>\t<姓名>" per
//       paper
//   compose USER --follow-up SET [--pupil 学号 | --class-each] [--count N]
//           [--seed S]
//       composes a follow-up paper (巩固练习) from the set's recipe: each
//       question the class (or the pupil) missed once, in a new order,
//       filled up to N with fresh questions shared among the sections as
//       they were missed; with --class-each one per pupil of his own
//       misses, printed "<path>\t<学号>\t<姓名>"
//   recipes
//       one line per built-in recipe: name, level, number of questions and
//       what it drills, separated by tabs
//
// Exit status of compose: 0 saved, 1 refused (no such account, not enough
// fresh questions), 2 usage or recipe error, 3 a paper could not be written
// or composed, or standard output failed (no paper of the command is then
// left behind).

#include <cstdint>
#include <string>
#include <vector>

#include "os/env.h"

// Where the commands find what they read.
struct ComposeSetting {
  Env* env = Env::Default();
  std::string accounts_path;      // the accounts setting
  std::string recipes_directory;  // the built-in recipes
  std::string class_store;        // where the classes are (ClassStore::Open)
};

// What a command did: its exit status, what it prints, and the papers it
// saved (paths, in the order saved).
struct ComposeOutcome {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error, each line ending in "\n"
  std::vector<std::string> saved;
  // The class set recorded for the saved papers, and its teacher; empty
  // when none.
  std::string set_id;
  std::string set_teacher;
};

// The exit statuses of compose.
inline constexpr int kComposeSaved = 0;
inline constexpr int kComposeRefused = 1;
inline constexpr int kComposeUsage = 2;
inline constexpr int kComposeNotWritten = 3;

// The setting of the running program: the accounts setting's default path
// and the built-in recipes beside the program.
ComposeSetting SettingOfRunningProgram();

// Runs compose with `args` (those after "compose") in the working directory
// that holds "exams", and leaves writing its output to the caller. The
// paper store prints its own error lines on standard error.
ComposeOutcome ComposePapers(const ComposeSetting& setting,
                             const std::vector<std::string>& args);

// Runs recipes with `args` (those after "recipes"; there should be none).
ComposeOutcome ListRecipes(const ComposeSetting& setting,
                           const std::vector<std::string>& args);

// The commands as varneth-papers runs them: the outcome written to standard
// output and error, checked, and the exit status returned. When the paths
// of saved papers cannot be written, the papers are removed again, and so
// is the class set recorded for them.
int RunComposeCommand(const std::vector<std::string>& args);
int RunRecipesCommand(const std::vector<std::string>& args);

#endif  // PAPERS_COMPOSE_H_

#ifndef COMPOSE_RECIPE_READER_H_
#define COMPOSE_RECIPE_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "compose/recipe.h"
#include "os/env.h"

// Where a recipe is wrong and what is wrong there, with the sentence that
// says both.
struct RecipeError {
  // The line of the file, from 1; 0 when the file could not be read.
  long line = 0;
  // The section the key stands in, from 1; 0 at the top level, and when
  // the file is no TOML or could not be read.
  int section = 0;
  // The key ("operand"); empty when the file is no TOML or could not be
  // read.
  std::string key;
  // What is wrong ("应为 0 到 10000 之间的整数，此处为 -1"); for a file
  // that could not be read, the whole message.
  std::string what;
  // "方案文件 <path> 第 <line> 行，<key>：<what>", the key written
  // "第 <section> 节的 <key>" within a section; "方案文件 <path> 第 <line>
  // 行：<what>" for a file that is no TOML.
  std::string message;

  // The message without file and line: "<key>：<what>", the key within a
  // section as in the message; `what` alone when there is no key.
  std::string KeyAndWhat() const;
};

// Reads a paper recipe (组卷方案) written in TOML into the Recipe model:
// every key checked (its type, its range, the values it may take, the
// level it needs), every default filled in, and nothing else accepted. A
// recipe that is read is one the composer and the paper file can take: its
// title, headings, school and grade are single lines of at most a few dozen
// characters, without control characters or a run of "=". Every message
// names the file, the line and the key. Which keys there are, their kinds,
// bounds, choices and levels, it takes from RecipeKeys. Holds no state;
// thread-compatible.
class RecipeReader {
 public:
  // The largest recipe file read; recipes are a few hundred bytes.
  static constexpr std::size_t kMaxFileBytes = 64 * 1024;
  // The most questions a recipe may ask for, in all sections together.
  static constexpr int kMaxQuestions = 200;

  // Parses `bytes` as the recipe file `path` (used in messages only). The
  // title defaults to `default_title`. On success fills *recipe and, when
  // `description` is not null, stores the recipe's one-sentence
  // description there (empty when it gives none). On failure returns false
  // with *error saying "方案文件 <path> 第 <n> 行，<key>：<what is wrong>"
  // (no line feed) and leaves *recipe unspecified.
  static bool Parse(std::string_view bytes, const std::string& path,
                    const std::string& default_title, Recipe* recipe,
                    std::string* description, std::string* error);
  // The same, with the fault's place and what is wrong there in *error as
  // well as its message; on success *error is cleared.
  static bool Parse(std::string_view bytes, const std::string& path,
                    const std::string& default_title, Recipe* recipe,
                    std::string* description, RecipeError* error);

  // Reads the recipe file `path` through `env` and parses it, with the
  // file's name without its directory and ".toml" as the default title.
  // Refuses, with a message naming the file, what is not a regular file (a
  // directory, a FIFO, a device: nothing is waited on) and a file larger
  // than kMaxFileBytes.
  static bool ReadFile(Env* env, const std::string& path, Recipe* recipe,
                       std::string* description, std::string* error);
  // The same, with the fault in *error; one of the file itself has line 0,
  // no key, and its message as `what`.
  static bool ReadFile(Env* env, const std::string& path, Recipe* recipe,
                       std::string* description, RecipeError* error);

  // The name of a recipe file without its directory and ".toml".
  static std::string NameOfPath(std::string_view path);

 private:
  RecipeReader() = delete;
  RecipeReader(const RecipeReader&) = delete;
  RecipeReader& operator=(const RecipeReader&) = delete;
};

#endif  // COMPOSE_RECIPE_READER_H_

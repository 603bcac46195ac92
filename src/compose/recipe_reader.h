#ifndef COMPOSE_RECIPE_READER_H_
#define COMPOSE_RECIPE_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "compose/recipe.h"
#include "os/env.h"

// Reads a paper recipe (组卷方案) written in TOML into the Recipe model:
// every key checked (its type, its range, the values it may take, the
// level it needs), every default filled in, and nothing else accepted. A
// recipe that is read is one the composer and the paper file can take: its
// title, headings, school and grade are single lines of at most a few dozen
// characters, without control characters or a run of "=". Every message
// names the file, the line and the key. Holds no state; thread-compatible.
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

  // Reads the recipe file `path` through `env` and parses it, with the
  // file's name without its directory and ".toml" as the default title.
  // Refuses, with a message naming the file, what is not a regular file (a
  // directory, a FIFO, a device: nothing is waited on) and a file larger
  // than kMaxFileBytes.
  static bool ReadFile(Env* env, const std::string& path, Recipe* recipe,
                       std::string* description, std::string* error);

  // The name of a recipe file without its directory and ".toml".
  static std::string NameOfPath(std::string_view path);

 private:
  RecipeReader() = delete;
  RecipeReader(const RecipeReader&) = delete;
  RecipeReader& operator=(const RecipeReader&) = delete;
};

#endif  // COMPOSE_RECIPE_READER_H_

#ifndef COMPOSE_BUILTIN_RECIPES_H_
#define COMPOSE_BUILTIN_RECIPES_H_

#include <string>
#include <vector>

#include "os/env.h"

// The recipes that come with the program: the ".toml" files of one
// directory (share/varneth/recipes once installed), each usable by its name,
// the file name without ".toml". Reaches the disk only through its Env;
// holds no state but the directory's path.
class BuiltinRecipes {
 public:
  // Works on the recipes of `directory` through `env`, which must outlive
  // this object.
  BuiltinRecipes(Env* env, std::string directory)
      : env_(env), directory_(std::move(directory)) {}

  // The directory of the built-in recipes of the running program:
  // `relative_directory` taken from the directory the program lies in, so
  // that an installed program and one in a build tree both find theirs.
  // Empty when the program's own path cannot be read.
  static std::string ForRunningProgram(Env* env,
                                       const std::string& relative_directory);

  // True when `argument` names a built-in recipe rather than a file: it
  // neither ends in ".toml" nor holds a "/".
  static bool IsName(const std::string& argument);

  const std::string& directory() const { return directory_; }

  // Stores the names of the built-in recipes, in byte order. False with a
  // message in *error when the directory is empty (unknown) or cannot be
  // listed.
  bool List(std::vector<std::string>* names, std::string* error) const;

  // The path of the recipe file of `name`. REQUIRES: IsName(name).
  std::string PathOf(const std::string& name) const;

 private:
  BuiltinRecipes(const BuiltinRecipes&) = delete;
  BuiltinRecipes& operator=(const BuiltinRecipes&) = delete;

  Env* const env_;
  const std::string directory_;
};

#endif  // COMPOSE_BUILTIN_RECIPES_H_

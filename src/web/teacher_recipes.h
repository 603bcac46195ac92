#ifndef WEB_TEACHER_RECIPES_H_
#define WEB_TEACHER_RECIPES_H_

#include <string>
#include <vector>

#include "compose/recipe.h"
#include "os/env.h"

// A teacher's own recipes, kept as TOML files in their teacher directory
// beside their papers, named by a number the server chooses
// ("recipe-3.toml"), never by anything a request holds. At most
// kMaxRecipes per teacher. Every file is read with the recipe reader, so a
// recipe listed here is one compose takes. Files are replaced atomically.
// Holds no state; safe from several threads.
class TeacherRecipes {
 public:
  static constexpr int kMaxRecipes = 50;

  struct Entry {
    int id = 0;
    std::string title;
    std::string path;  // relative to the working directory
  };

  // Reads and writes through `env`, which must outlive this object.
  explicit TeacherRecipes(Env* env = Env::Default());

  // `username`'s recipes that the reader takes, by number.
  std::vector<Entry> List(const std::string& username) const;
  // The file of recipe `id` of `username` (whether or not it exists).
  std::string PathOf(const std::string& username, int id) const;
  // Reads recipe `id` of `username` into *recipe; false when there is none
  // or it no longer reads.
  bool Read(const std::string& username, int id, Recipe* recipe) const;
  // The same, with its description in *description.
  bool Read(const std::string& username, int id, Recipe* recipe,
            std::string* description) const;
  // Writes `toml` as recipe *id of `username` (*id 0: a new one, whose
  // number is stored in *id). False with a message for the teacher in
  // *error when it cannot be written or the teacher has kMaxRecipes.
  bool Save(const std::string& username, const std::string& toml, int* id,
            std::string* error) const;

  // Removes recipe `id` of `username`. False when they have no such recipe
  // file (nothing removed), or with the reason in *error when it could not
  // be removed.
  bool Remove(const std::string& username, int id, std::string* error) const;

  // The number of a recipe from its text in a form or a query ("3"); 0
  // for anything else.
  static int IdOf(const std::string& text);

 private:
  TeacherRecipes(const TeacherRecipes&) = delete;
  TeacherRecipes& operator=(const TeacherRecipes&) = delete;

  Env* env_;
};

#endif  // WEB_TEACHER_RECIPES_H_

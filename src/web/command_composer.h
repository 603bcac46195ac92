#ifndef WEB_COMMAND_COMPOSER_H_
#define WEB_COMMAND_COMPOSER_H_

#include <string>
#include <vector>

#include "web/paper_composer.h"
#include "web/teacher_recipes.h"

// Composes papers by running `varneth-papers compose` (and lists recipes by
// `varneth-papers recipes`) as child processes, so that a paper composed on
// the web is composed, checked and saved by exactly the code of the command
// line, atomically, with nothing half saved when the server is stopped.
// Only the names the recipes command lists are ever passed on, and the
// files of the teacher's own recipes (chosen as "mine-<N>"). Whether the
// installed program can compose is asked once, at construction. Safe from
// several threads.
class CommandComposer : public PaperComposer {
 public:
  // `own_recipes` (may be null: none) must outlive the composer.
  explicit CommandComposer(std::string papers_program,
                           const TeacherRecipes* own_recipes = nullptr);

  bool Available() const override { return available_; }
  std::vector<RecipeChoice> Recipes(const std::string& username) override;
  bool Compose(const std::string& username, const std::string& recipe,
               int versions, bool allow_repeats,
               std::vector<std::string>* stamps, std::string* message) override;

 private:
  CommandComposer(const CommandComposer&) = delete;
  CommandComposer& operator=(const CommandComposer&) = delete;

  // The built-in recipes as the recipes command lists them; false when it
  // fails.
  bool ListBuiltIn(std::vector<RecipeChoice>* recipes) const;

  // The recipe argument of compose for `recipe`, or empty when `username`
  // may not choose it.
  std::string RecipeArgument(const std::string& username,
                             const std::string& recipe);

  std::string papers_program_;
  const TeacherRecipes* own_recipes_;
  bool available_ = false;
};

#endif  // WEB_COMMAND_COMPOSER_H_

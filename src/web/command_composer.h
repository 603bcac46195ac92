#ifndef WEB_COMMAND_COMPOSER_H_
#define WEB_COMMAND_COMPOSER_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/env.h"
#include "web/paper_composer.h"
#include "web/teacher_recipes.h"

// Composes papers by running `varneth-papers compose` (and lists recipes by
// `varneth-papers recipes`) as child processes, so that a paper composed on
// the web is composed, checked and saved by exactly the code of the command
// line, atomically, with nothing half saved when the server is stopped.
// Only the names the recipes command lists are ever passed on, and the
// files of the teacher's own recipes (chosen as "mine-<N>"); a user name
// is passed after "--", so that a name that begins with "-" is never taken
// for an option. The built-in recipes are listed once at construction and
// again only when the folder of the built-in recipes has changed, by the
// caller that finds it so (the server's pool of slow work, never an I/O
// thread). A refusal is handed on in the composer's words less what only
// the command line needs: no option, command or path of this machine.
// Safe from several threads.
class CommandComposer : public PaperComposer {
 public:
  // `own_recipes` (may be null: none) must outlive the composer;
  // `recipes_directory` is where the built-in recipes lie (empty: their
  // list is never read again).
  explicit CommandComposer(std::string papers_program,
                           const TeacherRecipes* own_recipes = nullptr,
                           std::string recipes_directory = "");

  bool Available() const override;
  std::vector<RecipeChoice> Recipes(const std::string& username) override;
  // Reads only a recipe of the listing, from the folder of the built-in
  // recipes (none when it was not given).
  bool ReadBuiltIn(const std::string& name, Recipe* recipe,
                   std::string* description) override;
  bool Compose(const std::string& username, const std::string& recipe,
               int versions, bool allow_repeats, const std::string& seed,
               std::vector<std::string>* stamps, std::string* message) override;
  bool ComposeForClass(const std::string& username, const std::string& recipe,
                       const std::string& class_name, std::string* set_id,
                       std::string* message) override;
  bool ComposeFollowUp(const std::string& username, const std::string& set_id,
                       std::string* stamp, std::string* message) override;

  // The composer's `err` (its standard error) as a teacher is shown it:
  // `own_path`, the file of the recipe composed from, called 我的方案,
  // sentences naming a command, an option or a path left out, the keys of
  // the recipe file named by the labels of the form (RecipeWords), and the
  // message of a composer that did not run when nothing is left.
  static std::string TeacherMessage(const std::string& err,
                                    const std::string& own_path);

 private:
  using Choices = std::vector<RecipeChoice>;

  CommandComposer(const CommandComposer&) = delete;
  CommandComposer& operator=(const CommandComposer&) = delete;

  // The built-in recipes as the recipes command lists them; false when it
  // fails.
  bool ListBuiltIn(Choices* recipes) const;
  // The built-in recipes, listed again first when their folder changed.
  std::shared_ptr<const Choices> BuiltIn();

  // The recipe argument of compose for `recipe`, or empty when `username`
  // may not choose it.
  std::string RecipeArgument(const std::string& username,
                             const std::string& recipe);

  std::string papers_program_;
  const TeacherRecipes* own_recipes_;
  const std::string recipes_directory_;

  mutable std::mutex mutex_;  // guards what follows
  std::shared_ptr<const Choices> built_in_;
  bool has_folder_ = false;
  Env::FileIdentity folder_;  // of recipes_directory_ when listed
  bool available_ = false;
  std::mutex listing_;  // one listing at a time
};

#endif  // WEB_COMMAND_COMPOSER_H_

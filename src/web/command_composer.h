#ifndef WEB_COMMAND_COMPOSER_H_
#define WEB_COMMAND_COMPOSER_H_

#include <string>
#include <vector>

#include "web/paper_composer.h"

// Composes papers by running `varneth-papers compose` (and lists recipes by
// `varneth-papers recipes`) as child processes, so that a paper composed on
// the web is composed, checked and saved by exactly the code of the command
// line, atomically, with nothing half saved when the server is stopped.
// Only the names the recipes command lists are ever passed on. Whether the
// installed program can compose is asked once, at construction. Safe from
// several threads.
class CommandComposer : public PaperComposer {
 public:
  explicit CommandComposer(std::string papers_program);

  bool Available() const override { return available_; }
  std::vector<RecipeChoice> Recipes(const std::string& username) override;
  bool Compose(const std::string& username, const std::string& recipe,
               int versions, std::vector<std::string>* stamps,
               std::string* message) override;

 private:
  CommandComposer(const CommandComposer&) = delete;
  CommandComposer& operator=(const CommandComposer&) = delete;

  // The built-in recipes as the recipes command lists them; false when it
  // fails.
  bool ListBuiltIn(std::vector<RecipeChoice>* recipes) const;

  std::string papers_program_;
  bool available_ = false;
};

#endif  // WEB_COMMAND_COMPOSER_H_

#ifndef WEB_PAPER_COMPOSER_H_
#define WEB_PAPER_COMPOSER_H_

#include <string>
#include <vector>

// What the web front end asks of the recipe side of Varneth: the recipes a
// teacher may compose from, and composing papers from one as
// `varneth-papers compose` composes them. The server calls only this
// interface, so how composing is done can change without touching it.
// Implementations must be safe to call from several threads.
class PaperComposer {
 public:
  // One recipe a teacher may choose.
  struct RecipeChoice {
    std::string name;        // what the form sends back
    std::string level_name;  // "小学", "初中" or "高中"
    std::string questions;   // the number of questions, as text
    std::string summary;     // one sentence on what it drills
    bool own = false;        // one of the teacher's own recipes
  };

  virtual ~PaperComposer() = default;

  // False when this installation cannot compose papers at all.
  virtual bool Available() const = 0;
  // The recipes `username` may choose, built-in ones first.
  virtual std::vector<RecipeChoice> Recipes(const std::string& username) = 0;
  // Composes `versions` (1 to 4) papers of recipe `recipe` for `username`
  // and stores their time stamps, version A first, in *stamps; with
  // `allow_repeats`, questions of the teacher's saved papers may come again
  // (never within the papers). False with the composer's own message (for
  // the teacher) in *message when it refuses or fails; then nothing is
  // saved.
  virtual bool Compose(const std::string& username, const std::string& recipe,
                       int versions, bool allow_repeats,
                       std::vector<std::string>* stamps,
                       std::string* message) = 0;
  // Composes a class set of recipe `recipe` for `username`'s class
  // `class_name`, one paper per pupil, and stores the set's id in *set_id.
  // False with the composer's message in *message; then no set is left.
  virtual bool ComposeForClass(const std::string& username,
                               const std::string& recipe,
                               const std::string& class_name,
                               std::string* set_id, std::string* message) = 0;
  // Composes the follow-up paper (巩固练习) of what the class missed on
  // `username`'s set `set_id` and stores its time stamp in *stamp. False
  // with the composer's message in *message.
  virtual bool ComposeFollowUp(const std::string& username,
                               const std::string& set_id, std::string* stamp,
                               std::string* message) = 0;
};

#endif  // WEB_PAPER_COMPOSER_H_

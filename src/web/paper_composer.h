#ifndef WEB_PAPER_COMPOSER_H_
#define WEB_PAPER_COMPOSER_H_

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compose/recipe.h"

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
    std::string grade;       // "二年级"; empty when the recipe names none
    bool own = false;        // one of the teacher's own recipes
  };

  // The words of the choice that lets a paper repeat questions of the
  // teacher's saved papers, as the compose form and its refusals name it.
  static constexpr std::string_view kAllowRepeats = "允许与已出过的题重复";

  // What a teacher is told of a seed that is none.
  static constexpr std::string_view kBadSeed =
      "种子应为 0 到 18446744073709551615 之间的整数";

  // True when `text` is a seed the composer takes: a whole number of at
  // most 20 digits below 2^64, digits only.
  static bool IsSeed(std::string_view text) {
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    std::uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
  }

  virtual ~PaperComposer() = default;

  // False when this installation cannot compose papers at all.
  virtual bool Available() const = 0;
  // The recipes `username` may choose, built-in ones first.
  virtual std::vector<RecipeChoice> Recipes(const std::string& username) = 0;
  // Reads the built-in recipe `name` (one Recipes lists) into *recipe and
  // its description into *description, for a teacher's copy of it. False
  // when there is no such built-in recipe or it cannot be read.
  virtual bool ReadBuiltIn(const std::string& /*name*/, Recipe* /*recipe*/,
                           std::string* /*description*/) {
    return false;
  }
  // Composes `versions` (1 to 4) papers of recipe `recipe` for `username`
  // and stores their time stamps, version A first, in *stamps; with
  // `allow_repeats`, questions of the teacher's saved papers may come again
  // (never within the papers); with a `seed` (digits; empty for a fresh
  // one), the papers that seed gives. False with the composer's own
  // message (for the teacher) in *message when it refuses or fails; then
  // nothing is saved. A refusal for too few fresh questions says how many
  // are left and offers kAllowRepeats.
  virtual bool Compose(const std::string& username, const std::string& recipe,
                       int versions, bool allow_repeats,
                       const std::string& seed,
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

#ifndef COMPOSE_SOURCE_CACHE_H_
#define COMPOSE_SOURCE_CACHE_H_

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "compose/listed_space.h"
#include "compose/question_source.h"
#include "compose/recipe.h"

// A question source kept for later calls, with the list of all its
// questions where they are few, and the lock a call holds for as long as it
// draws from them.
struct SharedSource {
  std::mutex mutex;
  std::unique_ptr<QuestionSource> source;
  bool listing_tried = false;
  std::unique_ptr<ListedSpace> listed;  // null when not tried or too many
};

// The sources of the sections composed most recently, one per level and set
// of rules (the heading, count, points and space of a section do not
// matter), so that the shapes and values a source works out are worked out
// once and not again for every paper. Holds at most `capacity` sources and
// drops the least recently used. Sources are pure functions of their rules,
// so a kept one draws exactly what a new one would after Restart. Safe to
// call from any thread.
class SourceCache {
 public:
  using Make = std::function<std::unique_ptr<QuestionSource>()>;

  explicit SourceCache(std::size_t capacity) : capacity_(capacity) {}

  // The source kept for `level` and the rules of `section`, made with
  // `make` when none is kept.
  std::shared_ptr<SharedSource> Get(const std::string& level,
                                    const RecipeSection& section,
                                    const Make& make);

 private:
  SourceCache(const SourceCache&) = delete;
  SourceCache& operator=(const SourceCache&) = delete;

  struct Entry {
    std::string level;
    RecipeSection rules;  // the section with what does not matter cleared
    std::shared_ptr<SharedSource> source;
  };
  // Stores in *rules the section with what does not matter cleared.
  static void RulesOf(const RecipeSection& section, RecipeSection* rules);

  const std::size_t capacity_;
  std::mutex mutex_;
  std::list<Entry> entries_;  // the most recently used first
};

#endif  // COMPOSE_SOURCE_CACHE_H_

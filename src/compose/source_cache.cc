#include "compose/source_cache.h"

void SourceCache::RulesOf(const RecipeSection& section, RecipeSection* rules) {
  *rules = section;
  rules->heading.clear();
  rules->count = 0;
  rules->points = 0;
  rules->space_mm.reset();
  rules->layout = SectionLayout::kInline;
}

std::shared_ptr<SharedSource> SourceCache::Get(const std::string& level,
                                               const RecipeSection& section,
                                               const Make& make) {
  RecipeSection rules;
  RulesOf(section, &rules);
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->level == level && it->rules == rules) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().source;
    }
  }
  auto shared = std::make_shared<SharedSource>();
  shared->source = make();
  entries_.push_front({level, rules, shared});
  if (entries_.size() > capacity_) entries_.pop_back();
  return shared;
}

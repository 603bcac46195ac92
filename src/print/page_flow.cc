#include "print/page_flow.h"

#include <algorithm>

bool PageFlow::Flow(const std::vector<Row>& rows, const Frames& frames,
                    double gap, std::vector<Place>* places, int* page_count,
                    std::size_t* too_tall) {
  places->clear();
  places->reserve(rows.size());
  int page = 0;
  int frame = 0;
  double y = 0;       // where the last row ends
  bool empty = true;  // no row in the frame yet
  double lead = 0;    // of the head opening the page's first frame
  auto capacity = [&] {
    return page == 0 ? frames.first_page_height : frames.later_page_height;
  };
  auto next_frame = [&] {
    if (++frame == frames.per_page) {
      frame = 0;
      ++page;
      lead = 0;
    }
    y = 0;
    empty = true;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // Every page after the first has frames of one height: a row taller
    // than those could be placed nowhere once the first page is full.
    if (row.height > frames.later_page_height) {
      *too_tall = i;
      return false;
    }
    // Where the row starts in an empty frame.
    auto start = [&] {
      return frames.level && frame > 0 && !row.keep_with_next ? lead : 0.0;
    };
    // A row kept with the next needs room for both.
    double needed = row.height;
    if (row.keep_with_next && i + 1 < rows.size()) {
      needed += gap + rows[i + 1].height;
    }
    if (!empty && (row.new_frame || y + gap + needed > capacity())) {
      next_frame();
    }
    // An empty frame too short for the row (a first page under its longer
    // header, a later frame under the lead) hands it on to the next one.
    while (empty && start() + row.height > capacity()) next_frame();
    const double at = empty ? start() : y + gap;
    places->push_back({page, frame, at});
    if (frame == 0 && empty && row.keep_with_next) lead = row.height + gap;
    y = at + row.height;
    empty = false;
  }
  *page_count = page + 1;
  return true;
}

std::vector<PageFlow::Row> PageFlow::Stretched(const std::vector<Row>& rows,
                                               double factor) {
  std::vector<Row> stretched = rows;
  for (Row& row : stretched) row.height += (factor - 1) * row.stretch;
  return stretched;
}

double PageFlow::Balance(const std::vector<Row>& rows, const Frames& frames,
                         double gap, double most) {
  const bool stretches = std::any_of(
      rows.begin(), rows.end(), [](const Row& row) { return row.stretch > 0; });
  if (!stretches || most <= 1) return 1;
  std::vector<Place> places;
  std::size_t too_tall = 0;
  // The pages at `factor`, or 0 when a row no longer fits a page.
  auto pages_at = [&](double factor) {
    int pages = 0;
    return Flow(Stretched(rows, factor), frames, gap, &places, &pages,
                &too_tall)
               ? pages
               : 0;
  };
  const int pages = pages_at(1);
  if (pages == 0) return 1;
  if (pages_at(most) == pages) return most;
  // Rows that grow never take fewer pages: halve the interval in which the
  // count changes.
  double low = 1;
  double high = most;
  constexpr int kHalvings = 30;
  for (int i = 0; i < kHalvings; ++i) {
    const double middle = (low + high) / 2;
    (pages_at(middle) == pages ? low : high) = middle;
  }
  return low;
}

#include "print/page_flow.h"

bool PageFlow::Flow(const std::vector<Row>& rows, const Frames& frames,
                    double gap, std::vector<Place>* places, int* page_count,
                    std::size_t* too_tall) {
  places->clear();
  places->reserve(rows.size());
  int page = 0;
  int frame = 0;
  double y = 0;  // where the next row goes; 0 in an empty frame
  auto capacity = [&] {
    return page == 0 ? frames.first_page_height : frames.later_page_height;
  };
  auto next_frame = [&] {
    if (++frame == frames.per_page) {
      frame = 0;
      ++page;
    }
    y = 0;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Every page after the first has frames of one height: a row taller
    // than those could be placed nowhere once the first page is full.
    if (rows[i].height > frames.later_page_height) {
      *too_tall = i;
      return false;
    }
    // A row kept with the next needs room for both.
    double needed = rows[i].height;
    if (rows[i].keep_with_next && i + 1 < rows.size()) {
      needed += gap + rows[i + 1].height;
    }
    const double top = y == 0 ? 0 : y + gap;
    if (top + needed > capacity() && y > 0) next_frame();
    // An empty frame too short for the row (a first page under its longer
    // header) hands it on to the next one.
    while (rows[i].height > capacity()) next_frame();
    const double at = y == 0 ? 0 : y + gap;
    places->push_back({page, frame, at});
    y = at + rows[i].height;
    if (y == 0) y = 1e-9;  // an empty row still makes the frame non-empty
  }
  *page_count = page + 1;
  return true;
}

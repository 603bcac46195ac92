#ifndef PRINT_PAGE_FLOW_H_
#define PRINT_PAGE_FLOW_H_

#include <cstddef>
#include <vector>

// Where the rows of a paper go: frames (the columns of a page, one or more)
// filled from the top, row after row, page after page. A row is never split
// and stands whole in one frame; a row that must stay with the next one (a
// section head) moves on with it; a row may open a frame of its own. Where
// a page's first frame opens with a head, the page's other frames may start
// level with the row under it. Pure arithmetic on heights, in points.
class PageFlow {
 public:
  struct Row {
    double height = 0;
    bool keep_with_next = false;
    // The part of the height that may grow (the room to work under a
    // question), for Balance.
    double stretch = 0;
    // Opens a new frame, unless it would be the first row of one anyway.
    bool new_frame = false;
  };
  struct Place {
    int page = 0;   // from 0
    int frame = 0;  // within its page, from 0
    double y = 0;   // from the frame's top
  };
  struct Frames {
    int per_page = 1;
    double first_page_height = 0;  // of each frame on the first page
    double later_page_height = 0;  // on every later page
    // Where the first frame of a page opens with a head (a row kept with
    // the next), each later frame of the page that opens with another row
    // starts that far down (the head's height and the gap under it), level
    // with the row under the head.
    bool level = false;
  };

  // Stores a place for every row of `rows` in `places` and the number of
  // pages in `page_count` (at least 1). `gap` stands between rows of one
  // frame. False when a row is taller than a frame of a later page, with
  // its index in `too_tall`.
  static bool Flow(const std::vector<Row>& rows, const Frames& frames,
                   double gap, std::vector<Place>* places, int* page_count,
                   std::size_t* too_tall);

  // The largest factor, from 1 to `most`, by which the stretch of every
  // row may grow (each row's height becoming height + (factor - 1) *
  // stretch) while the rows still take the pages Flow gives them as they
  // are: the room is spread over those pages, so that the last holds its
  // share and not a straggler. 1 when nothing stretches or the rows do
  // not flow.
  static double Balance(const std::vector<Row>& rows, const Frames& frames,
                        double gap, double most);

  // `rows` with each stretch grown by `factor` as Balance describes.
  static std::vector<Row> Stretched(const std::vector<Row>& rows,
                                    double factor);

 private:
  PageFlow() = delete;
  PageFlow(const PageFlow&) = delete;
  PageFlow& operator=(const PageFlow&) = delete;
};

#endif  // PRINT_PAGE_FLOW_H_

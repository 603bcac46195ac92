// Rows flowed into the frames of pages: whole rows only, section heads kept
// with their first row, a first page under a taller header, rows no frame
// can hold refused, and room to work spread over the pages it takes.

#include "print/page_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Row = PageFlow::Row;

// The places as "page.frame@y" strings, so that a whole flow is one value.
std::vector<std::string> Show(const std::vector<PageFlow::Place>& places) {
  std::vector<std::string> shown;
  for (const PageFlow::Place& place : places) {
    shown.push_back(std::to_string(place.page) + "." +
                    std::to_string(place.frame) + "@" +
                    std::to_string(static_cast<int>(place.y)));
  }
  return shown;
}

TEST(PageFlowTest, FillsFramesThenPagesWithGapsBetweenRows) {
  std::vector<PageFlow::Place> places;
  int pages = 0;
  std::size_t too_tall = 0;
  PageFlow::Frames frames{2, 100, 100};
  ASSERT_TRUE(PageFlow::Flow({{40}, {40}, {40}, {40}, {40}}, frames, 10,
                             &places, &pages, &too_tall));
  EXPECT_EQ(Show(places), (std::vector<std::string>{"0.0@0", "0.0@50", "0.1@0",
                                                    "0.1@50", "1.0@0"}));
  EXPECT_EQ(pages, 2);
}

TEST(PageFlowTest, HeadMovesOnWithItsFirstRow) {
  std::vector<PageFlow::Place> places;
  int pages = 0;
  std::size_t too_tall = 0;
  // The head fits under the first row, but the row under it does not.
  ASSERT_TRUE(PageFlow::Flow({{50}, {20, true}, {40}, {30}}, {1, 100, 100}, 5,
                             &places, &pages, &too_tall));
  EXPECT_EQ(Show(places),
            (std::vector<std::string>{"0.0@0", "1.0@0", "1.0@25", "1.0@70"}));
  EXPECT_EQ(pages, 2);
}

TEST(PageFlowTest, FirstPageUnderATallerHeaderHandsOnWhatItCannotHold) {
  std::vector<PageFlow::Place> places;
  int pages = 0;
  std::size_t too_tall = 0;
  ASSERT_TRUE(PageFlow::Flow({{80}, {30}}, {1, 60, 100}, 5, &places, &pages,
                             &too_tall));
  EXPECT_EQ(Show(places), (std::vector<std::string>{"1.0@0", "2.0@0"}));
  EXPECT_EQ(pages, 3);
}

TEST(PageFlowTest, RowTallerThanAFrameIsRefusedByItsIndex) {
  std::vector<PageFlow::Place> places;
  int pages = 0;
  std::size_t too_tall = 0;
  EXPECT_FALSE(PageFlow::Flow({{10}, {20}, {101}, {10}}, {2, 100, 100}, 5,
                              &places, &pages, &too_tall));
  EXPECT_EQ(too_tall, 2u);
  // Taller than a later page's frame, though not than the first's.
  EXPECT_FALSE(PageFlow::Flow({{10}, {90}}, {1, 120, 80}, 5, &places, &pages,
                              &too_tall));
  EXPECT_EQ(too_tall, 1u);
}

// A row may open a frame of its own: a drill card's rows split evenly
// between an A3 page's two halves.
TEST(PageFlowTest, RowOpensAFrameOfItsOwnWhenAsked) {
  std::vector<PageFlow::Place> places;
  int pages = 0;
  std::size_t too_tall = 0;
  std::vector<Row> rows(4, Row{10});
  rows[2].new_frame = true;
  rows[0].new_frame = true;  // first of its frame anyway
  ASSERT_TRUE(
      PageFlow::Flow(rows, {2, 100, 100}, 5, &places, &pages, &too_tall));
  EXPECT_EQ(Show(places),
            (std::vector<std::string>{"0.0@0", "0.0@15", "0.1@0", "0.1@15"}));
  EXPECT_EQ(pages, 1);
}

// Where a page's first frame opens with a head, its next frame starts level
// with the row under the head; a frame that opens with a head of its own,
// and the frames of a page that opens without one, start at the top.
TEST(PageFlowTest, LevelFramesStartWithTheRowUnderTheFirstFramesHead) {
  std::vector<PageFlow::Place> places;
  int pages = 0;
  std::size_t too_tall = 0;
  PageFlow::Frames frames{2, 100, 100};
  frames.level = true;
  // A head of 20, then rows of 30: two under the head, the third in the
  // second frame, level with the first row (at 20 + 5); then a new head.
  ASSERT_TRUE(PageFlow::Flow(
      {{20, true}, {30}, {30}, {30}, {30}, {20, true}, {30}, {30}, {30}, {30}},
      frames, 5, &places, &pages, &too_tall));
  EXPECT_EQ(Show(places),
            (std::vector<std::string>{"0.0@0", "0.0@25", "0.0@60", "0.1@25",
                                      "0.1@60", "1.0@0", "1.0@25", "1.0@60",
                                      "1.1@25", "1.1@60"}));
  ASSERT_TRUE(PageFlow::Flow({{30}, {30}, {30}, {30}, {20, true}, {30}}, frames,
                             5, &places, &pages, &too_tall));
  EXPECT_EQ(Show(places),
            (std::vector<std::string>{"0.0@0", "0.0@35", "0.0@70", "0.1@0",
                                      "0.1@35", "0.1@60"}));
}

// The rows on each page of a flow.
std::vector<int> RowsPerPage(const std::vector<Row>& rows,
                             const PageFlow::Frames& frames, double gap) {
  std::vector<PageFlow::Place> places;
  int pages = 0;
  std::size_t too_tall = 0;
  EXPECT_TRUE(PageFlow::Flow(rows, frames, gap, &places, &pages, &too_tall));
  std::vector<int> per_page(static_cast<std::size_t>(pages));
  for (const PageFlow::Place& place : places) {
    ++per_page[static_cast<std::size_t>(place.page)];
  }
  return per_page;
}

// Ten rows of 40 with room of 30 to grow take three pages, the last holding
// one row; grown by a third (to 50 each) they still take three, as 3, 4
// and 3 rows, and any more would need a fourth page.
TEST(PageFlowTest, BalanceSpreadsTheRoomOverThePagesTheRowsTake) {
  const std::vector<Row> rows(10, Row{40, false, 30});
  const PageFlow::Frames frames{1, 160, 200};
  EXPECT_EQ(RowsPerPage(rows, frames, 0), (std::vector<int>{4, 5, 1}));
  const double factor = PageFlow::Balance(rows, frames, 0, 2);
  EXPECT_NEAR(factor, 4.0 / 3, 1e-6);
  EXPECT_EQ(RowsPerPage(PageFlow::Stretched(rows, factor), frames, 0),
            (std::vector<int>{3, 4, 3}));
  EXPECT_EQ(
      RowsPerPage(PageFlow::Stretched(rows, factor + 0.01), frames, 0).size(),
      4u);
}

TEST(PageFlowTest, BalanceGrowsRoomUpToItsBoundAndOnlyWhatStretches) {
  // One page with room to spare: the room grows as far as it may.
  EXPECT_EQ(PageFlow::Balance({{40, false, 30}, {20}}, {1, 500, 500}, 5, 2), 2);
  // Nothing stretches, or it may not grow: nothing changes.
  EXPECT_EQ(PageFlow::Balance({{40}, {40}, {40}}, {1, 100, 100}, 5, 2), 1);
  EXPECT_EQ(PageFlow::Balance({{40, false, 30}}, {1, 100, 100}, 5, 1), 1);
  // Rows that do not flow at all are left as they are.
  EXPECT_EQ(PageFlow::Balance({{140, false, 30}}, {1, 100, 100}, 5, 2), 1);
  // A row that would outgrow a page stops the growth before it does.
  const double factor =
      PageFlow::Balance({{60, false, 30}}, {1, 100, 100}, 5, 3);
  EXPECT_NEAR(factor, 1 + 40.0 / 30, 1e-6);
  // Only the stretch grows.
  const std::vector<Row> grown =
      PageFlow::Stretched({{40, false, 30}, {20, true}}, 2);
  EXPECT_EQ(grown[0].height, 70);
  EXPECT_EQ(grown[1].height, 20);
  EXPECT_TRUE(grown[1].keep_with_next);
}

TEST(PageFlowTest, EmptyPaperHasOnePage) {
  std::vector<PageFlow::Place> places;
  int pages = 0;
  std::size_t too_tall = 0;
  ASSERT_TRUE(PageFlow::Flow({}, {1, 100, 100}, 5, &places, &pages, &too_tall));
  EXPECT_EQ(pages, 1);
}

}  // namespace

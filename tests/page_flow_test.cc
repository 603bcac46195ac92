// Rows flowed into the frames of pages: whole rows only, section heads kept
// with their first row, a first page under a taller header, and rows no
// frame can hold refused.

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

TEST(PageFlowTest, EmptyPaperHasOnePage) {
  std::vector<PageFlow::Place> places;
  int pages = 0;
  std::size_t too_tall = 0;
  ASSERT_TRUE(PageFlow::Flow({}, {1, 100, 100}, 5, &places, &pages, &too_tall));
  EXPECT_EQ(pages, 1);
}

}  // namespace

// Rows of school notation as the paper pages show them in HTML: each item
// by its element and class, every text escaped.

#include "web/notation_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::string question;
  std::string html;
};

const std::string kFracOpen = "<span class=\"frac\"><span class=\"num\">";
const std::string kFracMiddle = "</span><span class=\"den\">";
const std::string kFracClose = "</span></span>";

std::string Frac(const std::string& numerator, const std::string& denominator) {
  return kFracOpen + numerator + kFracMiddle + denominator + kFracClose;
}

TEST(NotationHtmlTest, QuestionsAreMarkedUpItemByItem) {
  const std::vector<Case> cases = {
      {"sqrt(42) + 5^2 = ?",
       "√<span class=\"radicand\">42</span> + 5<sup>2</sup>"},
      {"frac(3,4) + mixed(2,1,3) = ?",
       Frac("3", "4") + " + 2" + Frac("1", "3")},
      {"cbrt(-8) + abs(-5) = ?",
       "<span class=\"degree\">3</span>√<span class=\"radicand\">−8</span> + "
       "|−5|"},
      {"2^(-3) - 3 - (-7) = ?", "2<sup>−3</sup> − 3 − (−7)"},
      {"8^frac(2,3) = ?", "8<sup>" + Frac("2", "3") + "</sup>"},
      {"log(2,8) + lg(100) = ?", "log<sub>2</sub>8 + lg 100"},
      {"sin(pi/6) + cos(-60°) = ?", "sin " + Frac("π", "6") + " + cos(−60°)"},
      // Brackets, bars and radicals grow around a stacked fraction.
      {"(frac(1,2) + 1) * 2 = ?", "<span class=\"tall\">(</span>" +
                                      Frac("1", "2") +
                                      " + 1<span class=\"tall\">)</span> × 2"},
      {"sqrt(frac(1,4)) = ?",
       "<span class=\"tall\">√</span><span "
       "class=\"radicand\">" +
           Frac("1", "4") + "</span>"},
      {"3 * (x - 2) = x + 4", "3(<var>x</var> − 2) = <var>x</var> + 4"},
      {"□ + 5 = 12", "□ + 5 = 12"},
      {"17 / 5 = ?……?", "17 ÷ 5 = ?……?"},
      // A line of no question is its flat runs, escaped.
      {"<b onclick=\"x\">'&' = ?",
       "&lt;b onclick=&quot;x&quot;&gt;&#39;&amp;&#39;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NotationHtml::Of(NotationLayout::OfQuestion(c.question)), c.html)
        << c.question;
  }
}

TEST(NotationHtmlTest, AnswersAndBlanks) {
  EXPECT_EQ(NotationHtml::Of(NotationLayout::OfAnswer("-√3/2 ≈ -0.87", false)),
            "−" + Frac("√<span class=\"radicand\">3</span>", "2") + " ≈ −0.87");
  EXPECT_EQ(NotationHtml::Of(NotationLayout::OfAnswer("x = 5/3", false)),
            "<var>x</var> = " + Frac("5", "3"));
  EXPECT_EQ(NotationHtml::Of(NotationLayout::OfAnswer("<3……2>", false)),
            "&lt;3……2&gt;");
  NotationItem box;
  box.kind = NotationItem::Kind::kBox;
  box.text = "□";
  box.rows = {NotationLayout::OfAnswer("7", false)};
  NotationItem line;
  line.kind = NotationItem::Kind::kLine;
  line.text = "x";
  EXPECT_EQ(NotationHtml::Of({box, line}),
            "<span class=\"box\">7</span><var>x</var> = <span "
            "class=\"blank\"></span>");
}

}  // namespace

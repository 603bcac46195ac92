// Rosters as schools save them: CSV with and without a byte order mark, GBK
// that must be refused, and XLSX workbooks written here with libxlsxwriter.

#include "classes/roster_reader.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using Pupil = ClassStore::Pupil;

struct Case {
  const char* what;
  std::string content;
  std::vector<Pupil> pupils;  // when it is taken
  const char* error;          // a part of the message when it is refused
};

void Check(const Case& c) {
  std::vector<Pupil> pupils = {{"stale", "stale"}};
  std::string error;
  const bool ok = RosterReader::Read(c.content, &pupils, &error);
  if (c.error == nullptr) {
    EXPECT_TRUE(ok) << c.what << ": " << error;
    EXPECT_EQ(pupils, c.pupils) << c.what;
  } else {
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(pupils.empty()) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos)
        << c.what << ": " << error;
  }
}

const std::vector<Pupil> kThree = {
    {"1", "张三"}, {"2", "李四"}, {"10", "王五"}};

TEST(RosterReader, Csv) {
  const std::string bom = "\xEF\xBB\xBF";
  // "学号,姓名\n1,张三\n" in GBK.
  const std::string gbk =
      "\xD1\xA7\xBA\xC5,\xD0\xD5\xC3\xFB\n1,\xD5\xC5\xC8\xFD\n";
  const std::string many = [] {
    std::string text = "学号,姓名\n";
    for (std::size_t i = 1; i <= RosterReader::kMaxPupils + 1; ++i) {
      text += std::to_string(i) + ",学生\n";
    }
    return text;
  }();
  const Case cases[] = {
      {"plain", "学号,姓名\n1,张三\n2,李四\n10,王五\n", kThree, nullptr},
      {"with a BOM and CRLF", bom + "学号,姓名\r\n1,张三\r\n2,李四\r\n10,王五",
       kThree, nullptr},
      {"columns swapped, others ignored, blanks trimmed",
       "性别,姓名,备注,学号\n男, 张三 "
       ",\"a,b\",1\n\n女,李四,,2\n男,王五,\"说\"\"好\"\"\",10\n",
       kThree, nullptr},
      {"header after blank lines", "\n,,\n学号,姓名\n1,张三\n2,李四\n10,王五\n",
       kThree, nullptr},
      {"a quoted name over two lines",
       "学号,姓名\n1,\"张\n三\"\n",
       {},
       "第 2 行：姓名含有看不见的字符或控制字符 U+000A"},
      {"GBK", gbk, {}, "另存为“CSV UTF-8”"},
      {"UTF-16", std::string("\xFF\xFE\x66\x5B", 4), {}, "UTF-16"},
      {"a 学号 twice",
       "学号,姓名\n1,张三\n2,李四\n1,王五\n",
       {},
       "第 4 行：学号 1 与第 2 行重复"},
      {"an empty name", "学号,姓名\n1,张三\n2,  \n", {}, "第 3 行：姓名为空"},
      {"an empty 学号", "姓名,学号\n张三,\n", {}, "第 2 行：学号为空"},
      {"a zero-width space",
       "学号,姓名\n1,张\u200b三\n",
       {},
       "第 2 行：姓名含有看不见的字符或控制字符 U+200B"},
      {"a direction control in a 学号",
       "学号,姓名\n1\u202e2,张三\n",
       {},
       "第 2 行：学号含有看不见的字符或控制字符 U+202E"},
      {"a tab", "学号,姓名\n1,张\t三\n", {}, "U+0009"},
      {"no header", "1,张三\n2,李四\n", {}, "第 1 行：不是名单表格"},
      {"only one header", "学号,名字\n1,张三\n", {}, "第 1 行：不是名单表格"},
      {"a header twice", "学号,姓名,学号\n1,张三,1\n", {}, "表头有两列“学号”"},
      {"nobody", "学号,姓名\n\n", {}, "名单中没有学生"},
      {"empty", "", {}, "名单是空的"},
      {"an open quote", "学号,姓名\n1,\"张三\n", {}, "第 2 行：引号没有配对"},
      {"binary", std::string("学号,姓名\n1,\0\n", 18), {}, "二进制"},
      {"too many rows", many, {}, "名单过长"},
      {"too large",
       "学号,姓名\n" + std::string(RosterReader::kMaxBytes, ' '),
       {},
       "名单文件过大"},
      {"a run of =",
       "学号,姓名\n1,==============================\n",
       {},
       "第 2 行：姓名不能含有“=”"},
      {"a name too long",
       "学号,姓名\n1," + std::string(65, 'a') + "\n",
       {},
       "姓名过长"},
  };
  for (const Case& c : cases) Check(c);
}

// An XLSX workbook written by libxlsxwriter: `rows` on the first sheet (a
// cell that is all digits as a number), and a second sheet that must be
// ignored. With `constant_memory` the strings are inline, not shared.
std::string Workbook(const std::vector<std::vector<std::string>>& rows,
                     bool constant_memory) {
  testing_support::ScopedTempDir dir(/*enter=*/false);
  const std::string path = dir.path() + "/roster.xlsx";
  lxw_workbook_options options = {};
  options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "名单");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& cell = rows[r][c];
      if (cell.empty()) continue;
      if (cell.find_first_not_of("0123456789") == std::string::npos) {
        worksheet_write_number(sheet, static_cast<lxw_row_t>(r),
                               static_cast<lxw_col_t>(c), std::stod(cell),
                               nullptr);
      } else {
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r),
                               static_cast<lxw_col_t>(c), cell.c_str(),
                               nullptr);
      }
    }
  }
  lxw_worksheet* other = workbook_add_worksheet(workbook, "其他");
  worksheet_write_string(other, 0, 0, "学号", nullptr);
  worksheet_write_string(other, 0, 1, "姓名", nullptr);
  worksheet_write_number(other, 1, 0, 99, nullptr);
  worksheet_write_string(other, 1, 1, "不该读到", nullptr);
  EXPECT_EQ(workbook_close(workbook), LXW_NO_ERROR);
  return testing_support::ReadFile(path);
}

TEST(RosterReader, Xlsx) {
  const std::vector<std::vector<std::string>> good = {
      {"班级", "姓名", "", "学号"}, {"3班", "张三", "", "1"},    {},
      {"3班", "李四", "备注", "2"}, {"3班", " 王五 ", "", "10"},
  };
  const std::vector<std::vector<std::string>> twice = {{"学号", "姓名"},
                                                       {"20230101", "张三"},
                                                       {"20230102", "李四"},
                                                       {"20230101", "王五"}};
  const std::vector<std::vector<std::string>> invisible = {
      {"学号", "姓名"}, {"1", "张三"}, {"2", "李\u2060四"}};
  const std::vector<std::vector<std::string>> headless = {{"序号", "名字"},
                                                          {"1", "张三"}};
  std::string corrupt = Workbook(good, false);
  corrupt.resize(corrupt.size() / 2);
  for (bool inline_strings : {false, true}) {
    const Case cases[] = {
        {"good", Workbook(good, inline_strings), kThree, nullptr},
        {"long numbers",
         Workbook({{"学号", "姓名"}, {"20230101", "张三"}}, inline_strings),
         {{"20230101", "张三"}},
         nullptr},
        {"a 学号 twice",
         Workbook(twice, inline_strings),
         {},
         "第 4 行：学号 20230101 与第 2 行重复"},
        {"invisible",
         Workbook(invisible, inline_strings),
         {},
         "第 3 行：姓名含有看不见的字符或控制字符 U+2060"},
        {"no header",
         Workbook(headless, inline_strings),
         {},
         "第 1 行：不是名单表格"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(inline_strings ? "inline strings" : "shared strings");
      Check(c);
    }
  }
  Check({"a cut-off workbook", corrupt, {}, "不是可读的 XLSX"});
  Check({"a zip that is no workbook",
         std::string("PK\x03\x04garbage", 11),
         {},
         "不是可读的 XLSX"});
}

}  // namespace

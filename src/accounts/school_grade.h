#ifndef ACCOUNTS_SCHOOL_GRADE_H_
#define ACCOUNTS_SCHOOL_GRADE_H_

#include <cstddef>
#include <string_view>

// The twelve school grades in school order, as recipes and papers name
// them (年级: 一年级 to 九年级, 高一 to 高三). The one place that spells
// them; every use of a grade's place in school order goes through
// SchoolYearOf.
inline constexpr std::string_view kSchoolGrades[] = {
    "一年级", "二年级", "三年级", "四年级", "五年级", "六年级",
    "七年级", "八年级", "九年级", "高一",   "高二",   "高三"};

// The school year of the grade `name` (compared byte for byte), from 1 for
// 一年级 to 12 for 高三; 0 for a name that is no grade.
constexpr int SchoolYearOf(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kSchoolGrades); ++i) {
    if (kSchoolGrades[i] == name) return static_cast<int>(i) + 1;
  }
  return 0;
}

#endif  // ACCOUNTS_SCHOOL_GRADE_H_

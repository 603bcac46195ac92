// Tests of SessionManager: which level and generator each difficulty code
// selects, what an unknown code leaves alone, and that the three generators
// are the session's own for its whole lifetime.

#include "console/session_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/question_generator.h"
#include "generators/senior_generator.h"

namespace {

// The level a session is at: its difficulty name and the dynamic type of its
// generator (empty and null before the first switch).
struct Level {
  std::string name;
  // Points to a type_info, which lives until the program ends, so a Level can be copied freely
  // into the case tables. Compare what it points to, not the pointer: the language does not
  // promise one address per type.
  const std::type_info* generator_type;
};

const Level kNoLevel = {"", nullptr};
const Level kPrimary = {"小学", &typeid(PrimaryGenerator)};
const Level kJunior = {"初中", &typeid(JuniorGenerator)};
const Level kSenior = {"高中", &typeid(SeniorGenerator)};

// Used after each switch in the tests below, so that name and generator are checked together. A
// fatal failure in here returns from this helper only, and the calling test goes on.
void ExpectAtLevel(SessionManager& session, const Level& level) {
  EXPECT_EQ(session.GetCurrentDifficulty(), level.name);
  QuestionGenerator* generator = session.GetCurrentGenerator();
  if (level.generator_type == nullptr) {
    EXPECT_EQ(generator, nullptr);
  } else {
    // Has to be fatal: typeid of a dereferenced null pointer to a polymorphic type throws
    // std::bad_typeid.
    ASSERT_NE(generator, nullptr);
    // The dereference matters: typeid of the object gives its dynamic type, while typeid of the
    // pointer would give QuestionGenerator* at every level.
    EXPECT_EQ(typeid(*generator), *level.generator_type);
  }
}

TEST(SessionManagerTest, StartsWithoutUserLevelOrGenerator) {
  SessionManager session;
  EXPECT_EQ(session.GetCurrentUser(), "");
  ExpectAtLevel(session, kNoLevel);
}

struct SwitchCase {
  std::string start_code;  // switched to first; "" for a fresh session
  std::string code;
  bool accepted;
  Level level_after;
};

class SwitchDifficultyTest : public ::testing::TestWithParam<SwitchCase> {};

// Runs one row in a fresh session: an optional first switch, then the switch under test. Row
// {"senior", "Primary", false, kSenior} first reaches senior, then expects the capitalised code to
// be refused and senior to remain.
TEST_P(SwitchDifficultyTest, SelectsLevelOfCodeOrChangesNothing) {
  const SwitchCase& c = GetParam();
  SessionManager session;
  // An empty start_code means no first switch at all. The empty string as a code to be refused is
  // a row of its own, given in `code`.
  if (!c.start_code.empty()) {
    ASSERT_TRUE(session.SwitchDifficulty(c.start_code));
  }

  EXPECT_EQ(session.SwitchDifficulty(c.code), c.accepted);

  ExpectAtLevel(session, c.level_after);
  EXPECT_EQ(session.GetCurrentUser(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SwitchDifficultyTest,
    ::testing::Values(
        SwitchCase{"", "primary", true, kPrimary},
        SwitchCase{"", "junior", true, kJunior},
        SwitchCase{"", "senior", true, kSenior},
        SwitchCase{"senior", "primary", true, kPrimary},
        SwitchCase{"primary", "junior", true, kJunior},
        SwitchCase{"junior", "senior", true, kSenior},
        SwitchCase{"junior", "junior", true, kJunior},
        // Unknown codes: names instead of codes, other case, blanks, empty.
        SwitchCase{"", "college", false, kNoLevel},
        SwitchCase{"", "", false, kNoLevel},
        SwitchCase{"junior", "小学", false, kJunior},
        SwitchCase{"senior", "Primary", false, kSenior},
        SwitchCase{"primary", "junior ", false, kPrimary},
        SwitchCase{"primary", "SENIOR", false, kPrimary}));

struct SetUserCase {
  std::string start_code;  // the level before SetUser; "" for none
  std::string username;
  std::string code;
  Level level_after;
};

class SetUserTest : public ::testing::TestWithParam<SetUserCase> {};

// SetUser is judged by the state it leaves. Row {"junior", "teacher", "高中", kJunior} gives a
// level's name where a code is needed, so the user becomes "teacher" while the junior generator
// stays.
TEST_P(SetUserTest, RecordsUserAndSwitchesToItsLevel) {
  const SetUserCase& c = GetParam();
  SessionManager session;
  if (!c.start_code.empty()) {
    ASSERT_TRUE(session.SwitchDifficulty(c.start_code));
  }

  session.SetUser(c.username, c.code);

  EXPECT_EQ(session.GetCurrentUser(), c.username);
  ExpectAtLevel(session, c.level_after);
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, SetUserTest,
    ::testing::Values(SetUserCase{"", "张三1", "primary", kPrimary},
                      SetUserCase{"", "李四2", "junior", kJunior},
                      SetUserCase{"", "王五3", "senior", kSenior},
                      SetUserCase{"senior", "张三2", "primary", kPrimary},
                      SetUserCase{"primary", "王五1", "senior", kSenior},
                      // An unknown code records the user, keeps the level.
                      SetUserCase{"", "teacher", "college", kNoLevel},
                      SetUserCase{"junior", "teacher", "高中", kJunior},
                      SetUserCase{"senior", "", "", kSenior}));

// Compares addresses, not types, so a session that built a new generator of the right type at each
// switch would fail here.
TEST(SessionManagerTest, EachLevelKeepsItsOneGeneratorAcrossSwitchesAndUsers) {
  SessionManager session;
  std::vector<QuestionGenerator*> generators;
  for (const char* code : {"primary", "junior", "senior"}) {
    ASSERT_TRUE(session.SwitchDifficulty(code));
    // The order of the codes fixes the indexes used below: 0 is primary, 1 junior and 2 senior.
    generators.push_back(session.GetCurrentGenerator());
  }
  // Inequality is not transitive, so all three pairs are compared.
  EXPECT_NE(generators[0], generators[1]);
  EXPECT_NE(generators[1], generators[2]);
  EXPECT_NE(generators[0], generators[2]);

  // Returns to the levels by both routes, SetUser and SwitchDifficulty, and to primary twice, the
  // second time for a user seen before.
  session.SetUser("张三1", "primary");
  EXPECT_EQ(session.GetCurrentGenerator(), generators[0]);
  session.SetUser("李四2", "junior");
  EXPECT_EQ(session.GetCurrentGenerator(), generators[1]);
  ASSERT_TRUE(session.SwitchDifficulty("senior"));
  EXPECT_EQ(session.GetCurrentGenerator(), generators[2]);
  session.SetUser("张三1", "primary");
  EXPECT_EQ(session.GetCurrentGenerator(), generators[0]);
  EXPECT_EQ(session.GetCurrentUser(), "张三1");
}

// The judges are generators separate from the session's, so no generator checks its own output.
// Junior questions are not held against the primary test: the table expects nothing either way
// there, whereas primary questions must fail both higher tests.
TEST(SessionManagerTest, GeneratorOfEachLevelComposesThatLevelsQuestions) {
  PrimaryGenerator primary_test(1);
  JuniorGenerator junior_test(1);
  SeniorGenerator senior_test(1);
  struct LevelCheck {
    std::string code;
    QuestionGenerator* own_test;  // the level's own requirement test
    std::vector<QuestionGenerator*> failing_tests;  // tests of other levels
  };
  const LevelCheck checks[] = {
      {"primary", &primary_test, {&junior_test, &senior_test}},
      {"junior", &junior_test, {&senior_test}},
      {"senior", &senior_test, {&junior_test}}};

  SessionManager session;
  for (const LevelCheck& check : checks) {
    // Names the level in every failure message of this round, as the loop body is the same for all
    // three.
    SCOPED_TRACE(check.code);
    ASSERT_TRUE(session.SwitchDifficulty(check.code));
    const std::vector<std::string> questions =
        session.GetCurrentGenerator()->GenerateQuestions(30, "张三1");
    // Without this check, an empty result would pass the loop below with nothing tested.
    ASSERT_EQ(questions.size(), 30u);
    for (const std::string& question : questions) {
      EXPECT_TRUE(check.own_test->MeetsDifficultyRequirements(question))
          << question;
      for (QuestionGenerator* other : check.failing_tests) {
        EXPECT_FALSE(other->MeetsDifficultyRequirements(question)) << question;
      }
    }
  }
}

}  // namespace

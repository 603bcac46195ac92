// The class store, the same tests against an SQLite file and a PostgreSQL
// server that the test starts itself: schema migrations, rosters, class
// sets and marks, and marks saved by many writers at once.

#include "classes/class_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "postgres_server.h"
#include "test_support.h"

namespace {

using Pupil = ClassStore::Pupil;
using SetPaper = ClassStore::SetPaper;
using PaperMarks = ClassStore::PaperMarks;
using QuestionMark = ClassStore::QuestionMark;
using Miss = ClassStore::Miss;

// Stores as SQLite files in a scratch directory.
class SqliteStores {
 public:
  static bool Available(std::string*) { return true; }

  std::string NewLocation() {
    return dir_.path() + "/store" + std::to_string(++count_) + ".sqlite3";
  }

  bool Execute(const std::string& location, const std::string& sql,
               std::string* error) {
    sqlite3* db = nullptr;
    bool ok =
        sqlite3_open(location.c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) *error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return ok;
  }

 private:
  testing_support::ScopedTempDir dir_{/*enter=*/false};
  int count_ = 0;
};

// Stores as databases of one server per test program, started on first use.
class PostgresStores {
 public:
  static bool Available(std::string* reason) {
    if (!PostgresServer::BinaryDirectory().empty()) return true;
    *reason =
        "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/postgres); "
        "scripts/install-deps installs it";
    return false;
  }

  std::string NewLocation() {
    std::string error;
    // Numbered across the program: every test gets a database of its own.
    static int count = 0;
    const std::string name = "store" + std::to_string(++count);
    const std::string location = Server()->CreateDatabase(name, &error);
    EXPECT_FALSE(location.empty()) << error;
    names_.push_back(name);
    return location;
  }

  bool Execute(const std::string& location, const std::string& sql,
               std::string* error) {
    for (const std::string& name : names_) {
      if (Server()->ConnectionString(name) == location) {
        return Server()->Execute(name, sql, error);
      }
    }
    *error = "unknown location " + location;
    return false;
  }

  // Stopped when the test program ends.
  static PostgresServer* Server() {
    static PostgresServer server;
    static const bool started = [] {
      std::string error;
      const bool ok = server.Start(&error);
      if (!ok) ADD_FAILURE() << error;
      return ok;
    }();
    (void)started;
    return &server;
  }

 private:
  std::vector<std::string> names_;
};

template <typename Stores>
class ClassStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!Stores::Available(&reason)) GTEST_SKIP() << reason;
    location_ = stores_.NewLocation();
  }

  std::unique_ptr<ClassStore> OpenStore() {
    std::string error;
    std::unique_ptr<ClassStore> store = ClassStore::Open(location_, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  // Makes class `name` of `teacher` with pupils numbered 1..count, named
  // "学生<n>".
  void MakeClass(ClassStore* store, const std::string& teacher,
                 const std::string& name, int count) {
    std::vector<Pupil> pupils;
    for (int i = 1; i <= count; ++i) {
      pupils.push_back({std::to_string(i), "学生" + std::to_string(i)});
    }
    std::string error;
    ASSERT_TRUE(store->ReplaceRoster(teacher, name, pupils, nullptr, nullptr,
                                     nullptr, &error))
        << error;
  }

  // A set "S1" of class `name` with one paper per pupil 1..count, paper
  // stamps "20270104_1000<nn>".
  ClassStore::ClassSet MakeSet(ClassStore* store, const std::string& teacher,
                               const std::string& name, int count) {
    ClassStore::ClassSet set;
    set.id = "S1";
    set.class_name = name;
    set.recipe = "表内乘法";
    for (int i = 1; i <= count; ++i) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "20270104_10%04d", i);
      set.papers.push_back(
          {stamp, std::to_string(i), "学生" + std::to_string(i)});
    }
    std::string error;
    EXPECT_TRUE(store->AddSet(teacher, set, &error)) << error;
    return set;
  }

  Stores stores_;
  std::string location_;
};

using StoreKinds = ::testing::Types<SqliteStores, PostgresStores>;

class StoreKindNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, SqliteStores> ? "Sqlite" : "Postgres";
  }
};

TYPED_TEST_SUITE(ClassStoreTest, StoreKinds, StoreKindNames);

TYPED_TEST(ClassStoreTest, MigratesOnceAndKeepsDataAcrossOpens) {
  {
    auto store = this->OpenStore();
    ASSERT_NE(store, nullptr);
    int version = -1;
    std::string error;
    ASSERT_TRUE(store->SchemaVersion(&version, &error)) << error;
    EXPECT_EQ(version, ClassStore::LatestSchemaVersion());
    this->MakeClass(store.get(), "wang", "三年级1班", 3);
  }
  auto again = this->OpenStore();
  ASSERT_NE(again, nullptr);
  std::vector<ClassStore::ClassSummary> classes;
  std::string error;
  ASSERT_TRUE(again->ListClasses("wang", &classes, &error)) << error;
  EXPECT_EQ(classes, (std::vector<ClassStore::ClassSummary>{{"三年级1班", 3}}));
  // Opening again applied no migration a second time (a second CREATE
  // TABLE would have failed the open) and left the version as it was.
  int version = -1;
  ASSERT_TRUE(again->SchemaVersion(&version, &error)) << error;
  EXPECT_EQ(version, ClassStore::LatestSchemaVersion());
}

TYPED_TEST(ClassStoreTest, RefusesAStoreOfANewerRelease) {
  ASSERT_NE(this->OpenStore(), nullptr);
  std::string error;
  const int newer = ClassStore::LatestSchemaVersion() + 1;
  ASSERT_TRUE(
      this->stores_.Execute(this->location_,
                            "INSERT INTO varneth_schema (version) VALUES (" +
                                std::to_string(newer) + ")",
                            &error))
      << error;
  EXPECT_EQ(ClassStore::Open(this->location_, &error), nullptr);
  EXPECT_NE(error.find("更新版本"), std::string::npos) << error;
  EXPECT_NE(error.find("结构版本 " + std::to_string(newer)), std::string::npos)
      << error;
}

TYPED_TEST(ClassStoreTest, ReimportKeepsPupilsWhoseNumberStays) {
  auto store = this->OpenStore();
  ASSERT_NE(store, nullptr);
  std::string error;
  const std::vector<Pupil> first = {
      {"10", "张伟"}, {"2", "李娜"}, {"1", "O'Brien \"小明\""}};
  int kept = -1, added = -1, removed = -1;
  ASSERT_TRUE(store->ReplaceRoster("wang", "初一(2)班", first, &kept, &added,
                                   &removed, &error))
      << error;
  EXPECT_EQ(std::vector<int>({kept, added, removed}),
            std::vector<int>({0, 3, 0}));
  this->MakeClass(store.get(), "li", "初一(2)班", 5);  // another teacher's

  // The pupil 10 stays, renamed; 2 leaves; 11 comes.
  ClassStore::ClassSet set;
  set.id = "T";
  set.class_name = "初一(2)班";
  set.recipe = "r";
  set.papers = {{"20270104_100000", "10", "张伟"},
                {"20270104_100001", "2", "李娜"}};
  ASSERT_TRUE(store->AddSet("wang", set, &error)) << error;
  bool changed = false;
  PaperMarks marks;
  marks.misses = {{3, Miss::kWrong}};
  ASSERT_TRUE(store->SaveMarks("wang", "20270104_100000", marks, "wang",
                               "2027-01-04 10:30:00", &changed, &error))
      << error;
  ASSERT_TRUE(store->ReplaceRoster(
      "wang", "初一(2)班",
      {{"10", "张伟伟"}, {"11", "赵六"}, {"1", "O'Brien \"小明\""}}, &kept,
      &added, &removed, &error))
      << error;
  EXPECT_EQ(std::vector<int>({kept, added, removed}),
            std::vector<int>({2, 1, 1}));

  std::vector<Pupil> pupils;
  bool found = false;
  ASSERT_TRUE(store->ListPupils("wang", "初一(2)班", &pupils, &found, &error))
      << error;
  EXPECT_TRUE(found);
  EXPECT_EQ(pupils,
            (std::vector<Pupil>{
                {"1", "O'Brien \"小明\""}, {"10", "张伟伟"}, {"11", "赵六"}}));
  PaperMarks kept_marks;
  ASSERT_TRUE(
      store->FindMarks("wang", "20270104_100000", &kept_marks, &found, &error))
      << error;
  EXPECT_TRUE(found);
  EXPECT_EQ(kept_marks.misses, marks.misses);

  std::vector<ClassStore::ClassSummary> classes;
  ASSERT_TRUE(store->ListClasses("li", &classes, &error)) << error;
  EXPECT_EQ(classes, (std::vector<ClassStore::ClassSummary>{{"初一(2)班", 5}}));
  ASSERT_TRUE(store->ListPupils("zhao", "初一(2)班", &pupils, &found, &error))
      << error;
  EXPECT_FALSE(found);
  EXPECT_TRUE(pupils.empty());
}

TYPED_TEST(ClassStoreTest, SetsAreFoundByIdAndByPaper) {
  auto store = this->OpenStore();
  ASSERT_NE(store, nullptr);
  this->MakeClass(store.get(), "wang", "3班", 12);
  const ClassStore::ClassSet made =
      this->MakeSet(store.get(), "wang", "3班", 12);
  std::string error;
  ClassStore::ClassSet set;
  bool found = false;
  ASSERT_TRUE(store->FindSet("wang", "S1", &set, &found, &error)) << error;
  ASSERT_TRUE(found);
  EXPECT_EQ(set.class_name, "3班");
  EXPECT_EQ(set.recipe, "表内乘法");
  EXPECT_EQ(set.papers, made.papers);  // by 学号: 1, 2, ..., 10, 11, 12

  std::string set_id;
  SetPaper paper;
  ASSERT_TRUE(store->FindSetPaper("wang", "20270104_100011", &set_id, &paper,
                                  &found, &error))
      << error;
  ASSERT_TRUE(found);
  EXPECT_EQ(set_id, "S1");
  EXPECT_EQ(paper, (SetPaper{"20270104_100011", "11", "学生11"}));
  ASSERT_TRUE(store->FindSetPaper("li", "20270104_100011", &set_id, &paper,
                                  &found, &error))
      << error;
  EXPECT_FALSE(found);
  ASSERT_TRUE(store->FindSet("wang", "S2", &set, &found, &error)) << error;
  EXPECT_FALSE(found);
}

TYPED_TEST(ClassStoreTest, RemovingASetTakesItsPapersAndMarks) {
  auto store = this->OpenStore();
  ASSERT_NE(store, nullptr);
  this->MakeClass(store.get(), "wang", "3班", 2);
  this->MakeSet(store.get(), "wang", "3班", 2);
  std::string error;
  bool changed = false;
  PaperMarks marks;
  marks.misses = {{1, Miss::kWrong}};
  ASSERT_TRUE(store->SaveMarks("wang", "20270104_100001", marks, "wang", "t",
                               &changed, &error))
      << error;
  ASSERT_TRUE(store->RemoveSet("wang", "S1", &error)) << error;
  ASSERT_TRUE(store->RemoveSet("wang", "S1", &error)) << error;
  ClassStore::ClassSet set;
  bool found = true;
  ASSERT_TRUE(store->FindSet("wang", "S1", &set, &found, &error));
  EXPECT_FALSE(found);
  std::string set_id;
  SetPaper paper;
  ASSERT_TRUE(store->FindSetPaper("wang", "20270104_100001", &set_id, &paper,
                                  &found, &error));
  EXPECT_FALSE(found);
  ASSERT_TRUE(
      store->FindMarks("wang", "20270104_100001", &marks, &found, &error));
  EXPECT_FALSE(found);
  // The same papers may go into a new set.
  this->MakeSet(store.get(), "wang", "3班", 2);
}

TYPED_TEST(ClassStoreTest, RefusesASetThatClashes) {
  auto store = this->OpenStore();
  ASSERT_NE(store, nullptr);
  this->MakeClass(store.get(), "wang", "3班", 2);
  this->MakeSet(store.get(), "wang", "3班", 2);
  struct Case {
    const char* what;
    ClassStore::ClassSet set;
    const char* message;  // a part of the message, or "" for any
  };
  const Case cases[] = {
      {"the same id",
       {"S1", "3班", "r", {{"20270105_000000", "1", "a"}}},
       "套卷 S1 已存在"},
      {"no such class",
       {"S2", "4班", "r", {{"20270105_000000", "1", "a"}}},
       "没有这个班级: 4班"},
      {"a paper of another set",
       {"S3", "3班", "r", {{"20270104_100001", "1", "a"}}},
       ""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(store->AddSet("wang", c.set, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.what << ": " << error;
    ClassStore::ClassSet left;
    bool found = true;
    ASSERT_TRUE(store->FindSet("wang", c.set.id, &left, &found, &error));
    EXPECT_EQ(found, c.set.id == "S1") << c.what << ": nothing of it is kept";
  }
}

TYPED_TEST(ClassStoreTest, MarksReplaceAndTheSameMarksChangeNothing) {
  auto store = this->OpenStore();
  ASSERT_NE(store, nullptr);
  this->MakeClass(store.get(), "wang", "3班", 2);
  this->MakeSet(store.get(), "wang", "3班", 2);
  const std::string paper = "20270104_100001";
  struct Step {
    PaperMarks marks;
    const char* who;
    const char* when;
    bool changes;
    const char* stored_who;  // who the store names afterwards
    const char* stored_when;
  };
  PaperMarks first;
  first.misses = {{9, Miss::kWrong}, {2, Miss::kWrong}, {7, Miss::kBlank}};
  PaperMarks absent;
  absent.absent = true;
  const Step steps[] = {
      {first, "wang", "2027-01-04 10:00:00", true, "wang",
       "2027-01-04 10:00:00"},
      // The same misses in another order: nothing changes, not even when.
      {first, "li", "2027-01-04 11:00:00", false, "wang",
       "2027-01-04 10:00:00"},
      {absent, "li", "2027-01-04 12:00:00", true, "li", "2027-01-04 12:00:00"},
      {PaperMarks{}, "wang", "2027-01-04 13:00:00", true, "wang",
       "2027-01-04 13:00:00"},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    bool changed = !step.changes;
    std::string error;
    ASSERT_TRUE(store->SaveMarks("wang", paper, step.marks, step.who, step.when,
                                 &changed, &error))
        << error;
    EXPECT_EQ(changed, step.changes) << "step " << i;
    PaperMarks stored;
    bool found = false;
    ASSERT_TRUE(store->FindMarks("wang", paper, &stored, &found, &error))
        << error;
    ASSERT_TRUE(found);
    PaperMarks expected = step.marks;
    if (!step.changes) expected = steps[i - 1].marks;
    std::sort(expected.misses.begin(), expected.misses.end(),
              [](const QuestionMark& a, const QuestionMark& b) {
                return a.question < b.question;
              });
    expected.entered_by = step.stored_who;
    expected.entered_at = step.stored_when;
    EXPECT_EQ(stored, expected) << "step " << i;
  }
  PaperMarks none;
  bool found = true;
  std::string error;
  ASSERT_TRUE(
      store->FindMarks("wang", "20270104_100002", &none, &found, &error));
  EXPECT_FALSE(found);
}

// Twenty markers, each with its own connection, save the marks of one set
// at once, every paper several times over: no mark is lost.
TYPED_TEST(ClassStoreTest, ConcurrentMarkersLoseNoMark) {
  constexpr int kPupils = 40;
  constexpr int kMarkers = 20;
  {
    auto store = this->OpenStore();
    ASSERT_NE(store, nullptr);
    this->MakeClass(store.get(), "wang", "3班", kPupils);
    this->MakeSet(store.get(), "wang", "3班", kPupils);
  }
  // The marks of pupil p: wrong on questions p % 7 + 1 and p % 5 + 10.
  auto marks_of = [](int pupil) {
    PaperMarks marks;
    marks.misses = {{pupil % 7 + 1, Miss::kWrong},
                    {pupil % 5 + 10, Miss::kBlank}};
    return marks;
  };
  auto paper_of = [](int pupil) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "20270104_10%04d", pupil);
    return std::string(stamp);
  };
  std::atomic<int> failures{0};
  std::vector<std::thread> markers;
  for (int m = 0; m < kMarkers; ++m) {
    markers.emplace_back([&, m] {
      std::string error;
      std::unique_ptr<ClassStore> store =
          ClassStore::Open(this->location_, &error);
      if (store == nullptr) {
        ++failures;
        return;
      }
      // Each marker enters every pupil whose number is m mod 4 apart, so
      // that five markers race on every paper.
      for (int p = 1 + m % 4; p <= kPupils; p += 4) {
        bool changed = false;
        if (!store->SaveMarks("wang", paper_of(p), marks_of(p),
                              "marker" + std::to_string(m),
                              "2027-01-04 10:00:00", &changed, &error)) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& marker : markers) marker.join();
  EXPECT_EQ(failures.load(), 0);
  auto store = this->OpenStore();
  ASSERT_NE(store, nullptr);
  for (int p = 1; p <= kPupils; ++p) {
    PaperMarks stored;
    bool found = false;
    std::string error;
    ASSERT_TRUE(store->FindMarks("wang", paper_of(p), &stored, &found, &error))
        << error;
    ASSERT_TRUE(found) << "pupil " << p;
    PaperMarks expected = marks_of(p);
    EXPECT_EQ(stored.misses, expected.misses) << "pupil " << p;
  }
}

TEST(ClassStoreLocation, DefaultIsBesideTheAccountsSetting) {
  struct Case {
    const char* accounts;  // $VARNETH_ACCOUNTS, "" when unset
    const char* database;  // $VARNETH_DATABASE, "" when unset
    const char* location;
  };
  const Case cases[] = {
      {"", "", "varneth.sqlite3"},
      {"/etc/varneth/accounts.conf", "", "/etc/varneth/varneth.sqlite3"},
      {"conf/accounts.conf", "", "conf/varneth.sqlite3"},
      {"/etc/varneth/accounts.conf", "/srv/marks.db", "/srv/marks.db"},
      {"", "postgresql://db.school/varneth", "postgresql://db.school/varneth"},
  };
  for (const Case& c : cases) {
    if (*c.accounts == '\0') {
      unsetenv("VARNETH_ACCOUNTS");
    } else {
      setenv("VARNETH_ACCOUNTS", c.accounts, 1);
    }
    if (*c.database == '\0') {
      unsetenv("VARNETH_DATABASE");
    } else {
      setenv("VARNETH_DATABASE", c.database, 1);
    }
    EXPECT_EQ(ClassStore::DefaultLocation(), c.location)
        << c.accounts << " " << c.database;
  }
  unsetenv("VARNETH_ACCOUNTS");
  unsetenv("VARNETH_DATABASE");
  EXPECT_TRUE(ClassStore::IsServerLocation("postgres://x/y"));
  EXPECT_FALSE(ClassStore::IsServerLocation("postgresql.sqlite3"));
}

TEST(ClassStoreOpen, RefusesWhatIsNoStore) {
  testing_support::ScopedTempDir dir(/*enter=*/false);
  const std::string not_a_database = dir.path() + "/roster.csv";
  ASSERT_TRUE(testing_support::WriteFile(not_a_database,
                                         std::string(4096, 'x') + "\n"));
  struct Case {
    std::string location;
    const char* message;
  };
  const Case cases[] = {
      {not_a_database, "无法打开数据库 "},
      {dir.path() + "/no/such/dir/store.sqlite3", "无法打开数据库 "},
      {"postgresql://nobody:secret@/x?host=" + dir.path(), "无法连接数据库 "},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ClassStore::Open(c.location, &error), nullptr) << c.location;
    EXPECT_EQ(error.find(c.message), 0u) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
  }
}

// A crash of the server while marks are being saved loses none that it
// acknowledged.
TEST(PostgresClassStore, KilledServerKeepsEveryAcknowledgedMark) {
  std::string reason;
  if (!PostgresStores::Available(&reason)) GTEST_SKIP() << reason;
  PostgresServer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const std::string location = server.CreateDatabase("marks", &error);
  ASSERT_FALSE(location.empty()) << error;
  constexpr int kPupils = 400;
  std::vector<std::string> papers;
  {
    auto store = ClassStore::Open(location, &error);
    ASSERT_NE(store, nullptr) << error;
    std::vector<Pupil> pupils;
    ClassStore::ClassSet set{"S", "1班", "r", {}};
    for (int i = 1; i <= kPupils; ++i) {
      pupils.push_back({std::to_string(i), "p"});
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "20270104_%06d", i);
      papers.push_back(stamp);
      set.papers.push_back({stamp, std::to_string(i), "p"});
    }
    ASSERT_TRUE(store->ReplaceRoster("t", "1班", pupils, nullptr, nullptr,
                                     nullptr, &error))
        << error;
    ASSERT_TRUE(store->AddSet("t", set, &error)) << error;
  }
  std::atomic<int> acknowledged{0};
  std::thread marker([&] {
    std::string marker_error;
    auto store = ClassStore::Open(location, &marker_error);
    if (store == nullptr) return;
    for (int i = 0; i < kPupils; ++i) {
      PaperMarks marks;
      marks.misses = {{i % 30 + 1, Miss::kWrong}};
      bool changed = false;
      if (!store->SaveMarks("t", papers[i], marks, "t", "now", &changed,
                            &marker_error)) {
        return;
      }
      acknowledged = i + 1;
    }
  });
  while (acknowledged.load() < 20) std::this_thread::yield();
  server.Kill();
  marker.join();
  const int saved = acknowledged.load();
  ASSERT_LT(saved, kPupils) << "the server was killed too late to tell";
  ASSERT_TRUE(server.Restart(&error)) << error;
  auto store = ClassStore::Open(location, &error);
  ASSERT_NE(store, nullptr) << error;
  for (int i = 0; i < saved; ++i) {
    PaperMarks stored;
    bool found = false;
    ASSERT_TRUE(store->FindMarks("t", papers[i], &stored, &found, &error))
        << error;
    ASSERT_TRUE(found) << "acknowledged mark " << i << " of " << saved;
    EXPECT_EQ(stored.misses,
              (std::vector<QuestionMark>{{i % 30 + 1, Miss::kWrong}}));
  }
}

}  // namespace

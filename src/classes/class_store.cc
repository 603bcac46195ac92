#include "classes/class_store.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>

#include "accounts/accounts_file.h"
#include "classes/postgres_class_store.h"
#include "classes/sqlite_class_store.h"

namespace {

constexpr char kLocationVariable[] = "VARNETH_DATABASE";
constexpr char kDefaultFileName[] = "varneth.sqlite3";
constexpr std::string_view kServerPrefixes[] = {"postgresql://", "postgres://"};

// The schema, one migration per entry, oldest first; migration N brings the
// schema from version N-1 to N. Every statement is written in the SQL that
// both SQLite and PostgreSQL take. A release adds entries and never changes
// one that has shipped.
constexpr std::string_view kMigration1[] = {
    "CREATE TABLE classes ("
    " teacher TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " PRIMARY KEY (teacher, name))",
    "CREATE TABLE pupils ("
    " teacher TEXT NOT NULL,"
    " class_name TEXT NOT NULL,"
    " number TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " PRIMARY KEY (teacher, class_name, number),"
    " FOREIGN KEY (teacher, class_name) REFERENCES classes (teacher, name)"
    " ON DELETE CASCADE)",
    "CREATE TABLE class_sets ("
    " teacher TEXT NOT NULL,"
    " id TEXT NOT NULL,"
    " class_name TEXT NOT NULL,"
    " recipe TEXT NOT NULL,"
    " PRIMARY KEY (teacher, id),"
    " FOREIGN KEY (teacher, class_name) REFERENCES classes (teacher, name))",
    "CREATE TABLE set_papers ("
    " teacher TEXT NOT NULL,"
    " paper TEXT NOT NULL,"
    " set_id TEXT NOT NULL,"
    " number TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " PRIMARY KEY (teacher, paper),"
    " UNIQUE (teacher, set_id, number),"
    " FOREIGN KEY (teacher, set_id) REFERENCES class_sets (teacher, id)"
    " ON DELETE CASCADE)",
    "CREATE TABLE paper_marks ("
    " teacher TEXT NOT NULL,"
    " paper TEXT NOT NULL,"
    " absent INTEGER NOT NULL CHECK (absent IN (0, 1)),"
    " entered_by TEXT NOT NULL,"
    " entered_at TEXT NOT NULL,"
    " PRIMARY KEY (teacher, paper),"
    " FOREIGN KEY (teacher, paper) REFERENCES set_papers (teacher, paper)"
    " ON DELETE CASCADE)",
    "CREATE TABLE question_marks ("
    " teacher TEXT NOT NULL,"
    " paper TEXT NOT NULL,"
    " question INTEGER NOT NULL CHECK (question > 0),"
    " miss TEXT NOT NULL CHECK (miss IN ('wrong', 'blank')),"
    " PRIMARY KEY (teacher, paper, question),"
    " FOREIGN KEY (teacher, paper) REFERENCES paper_marks (teacher, paper)"
    " ON DELETE CASCADE)",
};

struct Migration {
  const std::string_view* statements;
  std::size_t count;
};

constexpr Migration kMigrations[] = {
    {kMigration1, std::size(kMigration1)},
};

// How a miss is written in the store.
struct MissName {
  ClassStore::Miss miss;
  std::string_view name;
};
constexpr MissName kMissNames[] = {
    {ClassStore::Miss::kWrong, "wrong"},
    {ClassStore::Miss::kBlank, "blank"},
};

std::string NameOf(ClassStore::Miss miss) {
  for (const MissName& entry : kMissNames) {
    if (entry.miss == miss) return std::string(entry.name);
  }
  return {};
}

bool MissOf(std::string_view name, ClassStore::Miss* miss) {
  for (const MissName& entry : kMissNames) {
    if (entry.name == name) {
      *miss = entry.miss;
      return true;
    }
  }
  return false;
}

// 学号 in the order a roster lists them: shorter first, then as text, so
// that numbers of digits without leading zeros come in numeric order.
bool NumberBefore(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool ParseCount(const std::string& text, int* value) {
  if (text.empty() || text.size() > 9) return false;
  int result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

}  // namespace

int ClassStore::LatestSchemaVersion() {
  return static_cast<int>(std::size(kMigrations));
}

std::string ClassStore::LocationFor(const std::string& setting) {
  if (!setting.empty()) return setting;
  const std::string accounts = AccountsFile::DefaultPath();
  const std::size_t slash = accounts.rfind('/');
  if (slash == std::string::npos) return kDefaultFileName;
  return accounts.substr(0, slash + 1) + kDefaultFileName;
}

std::string ClassStore::DefaultLocation() {
  const char* setting = std::getenv(kLocationVariable);
  return LocationFor(setting == nullptr ? std::string() : setting);
}

bool ClassStore::IsServerLocation(std::string_view location) {
  for (std::string_view prefix : kServerPrefixes) {
    if (location.starts_with(prefix)) return true;
  }
  return false;
}

std::unique_ptr<ClassStore> ClassStore::Open(const std::string& location,
                                             std::string* error) {
  std::unique_ptr<ClassStore> store;
  if (IsServerLocation(location)) {
    store = PostgresClassStore::Connect(location, error);
  } else {
    store = SqliteClassStore::OpenFile(location, error);
  }
  if (store == nullptr || !store->Migrate(error)) return nullptr;
  return store;
}

ClassStore::ClassStore(std::string location) : location_(std::move(location)) {}

ClassStore::~ClassStore() = default;

bool ClassStore::Finish(bool ok, std::string* error) {
  if (ok && Run("COMMIT", {}, nullptr, error)) return true;
  std::string ignored;
  Run("ROLLBACK", {}, nullptr, &ignored);
  return false;
}

bool ClassStore::Migrate(std::string* error) {
  if (!BeginWrite(error)) return false;
  bool ok = LockSchema(error) && Run("CREATE TABLE IF NOT EXISTS varneth_schema"
                                     " (version INTEGER NOT NULL)",
                                     {}, nullptr, error);
  std::vector<Row> rows;
  ok = ok && Run("SELECT MAX(version) FROM varneth_schema", {}, &rows, error);
  int version = 0;
  if (ok && !rows.empty() && !rows[0][0].empty() &&
      !ParseCount(rows[0][0], &version)) {
    *error = "数据库 " + location_ + " 的结构版本无法识别: " + rows[0][0];
    ok = false;
  }
  if (ok && version > LatestSchemaVersion()) {
    *error = "数据库 " + location_ + " 由更新版本的 Varneth 写入（结构版本 " +
             std::to_string(version) + "，本程序只认识到 " +
             std::to_string(LatestSchemaVersion()) +
             "），请升级 Varneth 后再用";
    ok = false;
  }
  for (int next = version + 1; ok && next <= LatestSchemaVersion(); ++next) {
    const Migration& migration = kMigrations[next - 1];
    for (std::size_t i = 0; ok && i < migration.count; ++i) {
      ok = Run(migration.statements[i], {}, nullptr, error);
    }
    ok = ok && Run("INSERT INTO varneth_schema (version) VALUES ($1)",
                   {std::to_string(next)}, nullptr, error);
  }
  return Finish(ok, error);
}

bool ClassStore::SchemaVersion(int* version, std::string* error) {
  std::vector<Row> rows;
  if (!Run("SELECT MAX(version) FROM varneth_schema", {}, &rows, error)) {
    return false;
  }
  *version = 0;
  if (rows.empty() || rows[0][0].empty()) return true;
  if (ParseCount(rows[0][0], version)) return true;
  *error = "数据库 " + location_ + " 的结构版本无法识别: " + rows[0][0];
  return false;
}

bool ClassStore::ClassExists(const std::string& teacher,
                             const std::string& class_name, bool* exists,
                             std::string* error) {
  std::vector<Row> rows;
  if (!Run("SELECT 1 FROM classes WHERE teacher = $1 AND name = $2",
           {teacher, class_name}, &rows, error)) {
    return false;
  }
  *exists = !rows.empty();
  return true;
}

bool ClassStore::ReplaceRoster(const std::string& teacher,
                               const std::string& class_name,
                               const std::vector<Pupil>& pupils, int* kept,
                               int* added, int* removed, std::string* error) {
  if (!BeginWrite(error)) return false;
  bool ok =
      Run("INSERT INTO classes (teacher, name) VALUES ($1, $2)"
          " ON CONFLICT (teacher, name) DO NOTHING",
          {teacher, class_name}, nullptr, error);
  std::vector<Row> rows;
  ok = ok && Run("SELECT number FROM pupils WHERE teacher = $1 AND"
                 " class_name = $2",
                 {teacher, class_name}, &rows, error);
  std::set<std::string> listed;
  for (const Pupil& pupil : pupils) listed.insert(pupil.number);
  std::set<std::string> before;
  int removed_count = 0;
  for (std::size_t i = 0; ok && i < rows.size(); ++i) {
    before.insert(rows[i][0]);
    if (listed.count(rows[i][0]) != 0) continue;
    ++removed_count;
    ok =
        Run("DELETE FROM pupils WHERE teacher = $1 AND class_name = $2 AND"
            " number = $3",
            {teacher, class_name, rows[i][0]}, nullptr, error);
  }
  int kept_count = 0;
  for (std::size_t i = 0; ok && i < pupils.size(); ++i) {
    if (before.count(pupils[i].number) != 0) ++kept_count;
    ok =
        Run("INSERT INTO pupils (teacher, class_name, number, name)"
            " VALUES ($1, $2, $3, $4) ON CONFLICT (teacher, class_name, number)"
            " DO UPDATE SET name = excluded.name",
            {teacher, class_name, pupils[i].number, pupils[i].name}, nullptr,
            error);
  }
  if (!Finish(ok, error)) return false;
  if (kept != nullptr) *kept = kept_count;
  if (added != nullptr) *added = static_cast<int>(pupils.size()) - kept_count;
  if (removed != nullptr) *removed = removed_count;
  return true;
}

bool ClassStore::ListClasses(const std::string& teacher,
                             std::vector<ClassSummary>* classes,
                             std::string* error) {
  std::vector<Row> rows;
  if (!Run("SELECT c.name, COUNT(p.number) FROM classes c LEFT JOIN pupils p"
           " ON p.teacher = c.teacher AND p.class_name = c.name"
           " WHERE c.teacher = $1 GROUP BY c.name",
           {teacher}, &rows, error)) {
    return false;
  }
  classes->clear();
  for (const Row& row : rows) {
    ClassSummary summary;
    summary.name = row[0];
    ParseCount(row[1], &summary.pupils);
    classes->push_back(std::move(summary));
  }
  std::sort(classes->begin(), classes->end(),
            [](const ClassSummary& a, const ClassSummary& b) {
              return a.name < b.name;
            });
  return true;
}

bool ClassStore::ListPupils(const std::string& teacher,
                            const std::string& class_name,
                            std::vector<Pupil>* pupils, bool* found,
                            std::string* error) {
  pupils->clear();
  if (!ClassExists(teacher, class_name, found, error)) return false;
  if (!*found) return true;
  std::vector<Row> rows;
  if (!Run("SELECT number, name FROM pupils WHERE teacher = $1 AND"
           " class_name = $2",
           {teacher, class_name}, &rows, error)) {
    return false;
  }
  for (Row& row : rows) {
    pupils->push_back(Pupil{std::move(row[0]), std::move(row[1])});
  }
  std::sort(pupils->begin(), pupils->end(), [](const Pupil& a, const Pupil& b) {
    return NumberBefore(a.number, b.number);
  });
  return true;
}

bool ClassStore::AddSet(const std::string& teacher, const ClassSet& set,
                        std::string* error) {
  if (!BeginWrite(error)) return false;
  bool exists = false;
  bool ok = ClassExists(teacher, set.class_name, &exists, error);
  if (ok && !exists) {
    *error = "没有这个班级: " + set.class_name;
    ok = false;
  }
  std::vector<Row> rows;
  ok = ok && Run("SELECT 1 FROM class_sets WHERE teacher = $1 AND id = $2",
                 {teacher, set.id}, &rows, error);
  if (ok && !rows.empty()) {
    *error = "套卷 " + set.id + " 已存在";
    ok = false;
  }
  ok = ok && Run("INSERT INTO class_sets (teacher, id, class_name, recipe)"
                 " VALUES ($1, $2, $3, $4)",
                 {teacher, set.id, set.class_name, set.recipe}, nullptr, error);
  for (std::size_t i = 0; ok && i < set.papers.size(); ++i) {
    const SetPaper& paper = set.papers[i];
    ok =
        Run("INSERT INTO set_papers (teacher, paper, set_id, number, name)"
            " VALUES ($1, $2, $3, $4, $5)",
            {teacher, paper.paper, set.id, paper.number, paper.name}, nullptr,
            error);
  }
  return Finish(ok, error);
}

bool ClassStore::RemoveSet(const std::string& teacher, const std::string& id,
                           std::string* error) {
  if (!BeginWrite(error)) return false;
  // The papers' records and marks go with it (ON DELETE CASCADE).
  const bool ok = Run("DELETE FROM class_sets WHERE teacher = $1 AND id = $2",
                      {teacher, id}, nullptr, error);
  return Finish(ok, error);
}

bool ClassStore::ListSets(const std::string& teacher,
                          const std::string& class_name,
                          std::vector<ClassSet>* sets, std::string* error) {
  std::vector<Row> rows;
  if (!Run("SELECT id, recipe FROM class_sets WHERE teacher = $1 AND"
           " class_name = $2 ORDER BY id DESC",
           {teacher, class_name}, &rows, error)) {
    return false;
  }
  sets->clear();
  for (Row& row : rows) {
    ClassSet set;
    set.id = std::move(row[0]);
    set.class_name = class_name;
    set.recipe = std::move(row[1]);
    sets->push_back(std::move(set));
  }
  return true;
}

bool ClassStore::FindSet(const std::string& teacher, const std::string& id,
                         ClassSet* set, bool* found, std::string* error) {
  std::vector<Row> rows;
  if (!Run("SELECT class_name, recipe FROM class_sets WHERE teacher = $1 AND"
           " id = $2",
           {teacher, id}, &rows, error)) {
    return false;
  }
  *found = !rows.empty();
  if (!*found) return true;
  ClassSet result;
  result.id = id;
  result.class_name = rows[0][0];
  result.recipe = rows[0][1];
  rows.clear();
  if (!Run("SELECT paper, number, name FROM set_papers WHERE teacher = $1"
           " AND set_id = $2",
           {teacher, id}, &rows, error)) {
    return false;
  }
  for (Row& row : rows) {
    result.papers.push_back(
        SetPaper{std::move(row[0]), std::move(row[1]), std::move(row[2])});
  }
  std::sort(result.papers.begin(), result.papers.end(),
            [](const SetPaper& a, const SetPaper& b) {
              return NumberBefore(a.number, b.number);
            });
  *set = std::move(result);
  return true;
}

bool ClassStore::FindSetPaper(const std::string& teacher,
                              const std::string& paper, std::string* set_id,
                              SetPaper* set_paper, bool* found,
                              std::string* error) {
  std::vector<Row> rows;
  if (!Run("SELECT set_id, number, name FROM set_papers WHERE teacher = $1"
           " AND paper = $2",
           {teacher, paper}, &rows, error)) {
    return false;
  }
  *found = !rows.empty();
  if (!*found) return true;
  *set_id = rows[0][0];
  *set_paper = SetPaper{paper, rows[0][1], rows[0][2]};
  return true;
}

bool ClassStore::FindMarks(const std::string& teacher, const std::string& paper,
                           PaperMarks* marks, bool* found, std::string* error) {
  std::vector<Row> rows;
  if (!Run("SELECT absent, entered_by, entered_at FROM paper_marks"
           " WHERE teacher = $1 AND paper = $2",
           {teacher, paper}, &rows, error)) {
    return false;
  }
  *found = !rows.empty();
  if (!*found) return true;
  PaperMarks result;
  result.absent = rows[0][0] == "1";
  result.entered_by = rows[0][1];
  result.entered_at = rows[0][2];
  rows.clear();
  if (!Run("SELECT question, miss FROM question_marks WHERE teacher = $1 AND"
           " paper = $2",
           {teacher, paper}, &rows, error)) {
    return false;
  }
  for (const Row& row : rows) {
    QuestionMark mark;
    if (!ParseCount(row[0], &mark.question) || !MissOf(row[1], &mark.miss)) {
      *error = "数据库 " + location_ + " 中试卷 " + paper + " 的批改记录有误";
      return false;
    }
    result.misses.push_back(mark);
  }
  std::sort(result.misses.begin(), result.misses.end(),
            [](const QuestionMark& a, const QuestionMark& b) {
              return a.question < b.question;
            });
  *marks = std::move(result);
  return true;
}

bool ClassStore::SaveMarks(const std::string& teacher, const std::string& paper,
                           const PaperMarks& marks, const std::string& who,
                           const std::string& when, bool* changed,
                           std::string* error) {
  std::vector<QuestionMark> misses = marks.misses;
  std::sort(misses.begin(), misses.end(),
            [](const QuestionMark& a, const QuestionMark& b) {
              return a.question < b.question;
            });
  if (!BeginWrite(error)) return false;
  PaperMarks before;
  bool found = false;
  bool ok = FindMarks(teacher, paper, &before, &found, error);
  if (ok && found && before.absent == marks.absent && before.misses == misses) {
    *changed = false;
    return Finish(true, error);
  }
  ok = ok && Run("INSERT INTO paper_marks (teacher, paper, absent, entered_by,"
                 " entered_at) VALUES ($1, $2, $3, $4, $5)"
                 " ON CONFLICT (teacher, paper) DO UPDATE SET"
                 " absent = excluded.absent,"
                 " entered_by = excluded.entered_by,"
                 " entered_at = excluded.entered_at",
                 {teacher, paper, marks.absent ? "1" : "0", who, when}, nullptr,
                 error);
  ok = ok && Run("DELETE FROM question_marks WHERE teacher = $1 AND paper = $2",
                 {teacher, paper}, nullptr, error);
  for (std::size_t i = 0; ok && i < misses.size(); ++i) {
    ok =
        Run("INSERT INTO question_marks (teacher, paper, question, miss)"
            " VALUES ($1, $2, $3, $4)",
            {teacher, paper, std::to_string(misses[i].question),
             NameOf(misses[i].miss)},
            nullptr, error);
  }
  if (!Finish(ok, error)) return false;
  *changed = true;
  return true;
}

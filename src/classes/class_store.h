#ifndef CLASSES_CLASS_STORE_H_
#define CLASSES_CLASS_STORE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where a teacher's classes live: each class (班级) with its pupils (学号,
// 姓名), the class sets of papers composed for a class (one paper per
// pupil, named by its stamp), and the marks entered for those papers, with
// who entered them and when. One schema and one set of statements serve two
// kinds of store: an SQLite file (the embedded default) and a PostgreSQL
// server (a connection string "postgresql://..."). The statements live here
// once; an implementation only runs them.
//
// Promise: every change is one transaction, so a change is taken whole or
// not at all, and a change that was acknowledged (returned true) survives
// a crash of the program or of the server. Opening a store brings its
// schema up to this release's version in one transaction (numbered
// migrations, each applied once); a store written by a newer release is
// refused, never changed. Never copied; one object per thread.
class ClassStore {
 public:
  struct Pupil {
    std::string number;  // 学号
    std::string name;    // 姓名

    friend bool operator==(const Pupil&, const Pupil&) = default;
  };

  struct ClassSummary {
    std::string name;
    int pupils = 0;

    friend bool operator==(const ClassSummary&, const ClassSummary&) = default;
  };

  // One paper of a class set: its stamp and the pupil it was made for, as
  // printed on it (kept when the pupil later leaves the roster).
  struct SetPaper {
    std::string paper;   // the paper's stamp, "YYYYmmdd_HHMMSS"
    std::string number;  // 学号
    std::string name;    // 姓名

    friend bool operator==(const SetPaper&, const SetPaper&) = default;
  };

  struct ClassSet {
    std::string id;
    std::string class_name;
    std::string recipe;
    std::vector<SetPaper> papers;  // by 学号
  };

  // What is not right on one question of a paper.
  enum class Miss { kWrong, kBlank };

  struct QuestionMark {
    int question = 0;  // numbered from 1
    Miss miss = Miss::kWrong;

    friend bool operator==(const QuestionMark&, const QuestionMark&) = default;
  };

  // The marks of one paper: absent, or the questions that were not right
  // (every other question was).
  struct PaperMarks {
    bool absent = false;
    std::vector<QuestionMark> misses;  // by question number
    std::string entered_by;
    std::string entered_at;  // as given to SaveMarks

    friend bool operator==(const PaperMarks&, const PaperMarks&) = default;
  };

  // The latest schema version this release knows.
  static int LatestSchemaVersion();

  // Where the store is when `setting` (the value of $VARNETH_DATABASE) is
  // empty: "varneth.sqlite3" in the directory of the accounts setting
  // (AccountsFile::DefaultPath()); otherwise `setting` itself.
  static std::string LocationFor(const std::string& setting);
  // LocationFor($VARNETH_DATABASE).
  static std::string DefaultLocation();
  // True when `location` names a PostgreSQL server rather than a file.
  static bool IsServerLocation(std::string_view location);

  // Opens the store at `location` (a file path, or a "postgresql://" or
  // "postgres://" connection string), making an SQLite file that is not
  // there, and brings its schema up to date. Returns the store, or null
  // with the reason (Chinese, without a line end) in *error: it cannot be
  // opened, its schema is newer than this release's, or a migration
  // failed (the store is then left as it was).
  static std::unique_ptr<ClassStore> Open(const std::string& location,
                                          std::string* error);

  virtual ~ClassStore();

  // The schema version the store holds (after Open: LatestSchemaVersion()).
  bool SchemaVersion(int* version, std::string* error);

  // Makes `class_name` of `teacher` hold exactly `pupils`, making the class
  // when it is new. A pupil whose 学号 stays keeps his place (his name is
  // updated); pupils no longer listed leave the roster, while the set
  // papers made for them and their marks stay. On success stores how many
  // pupils were kept, added and removed in the counts given (any may be
  // null). REQUIRES: the 学号 of `pupils` distinct.
  bool ReplaceRoster(const std::string& teacher, const std::string& class_name,
                     const std::vector<Pupil>& pupils, int* kept, int* added,
                     int* removed, std::string* error);

  // The classes of `teacher` by name, each with its number of pupils.
  bool ListClasses(const std::string& teacher,
                   std::vector<ClassSummary>* classes, std::string* error);

  // The pupils of a class by 学号 (numerically when both are digits, else
  // as text). *found is false (and *pupils empty) when the teacher has no
  // such class.
  bool ListPupils(const std::string& teacher, const std::string& class_name,
                  std::vector<Pupil>* pupils, bool* found, std::string* error);

  // Records a class set `id` of `class_name` composed from `recipe`, with
  // its papers. False when the id or one of the papers is already taken,
  // or the class does not exist.
  bool AddSet(const std::string& teacher, const ClassSet& set,
              std::string* error);

  // The ids of the sets of `teacher`'s class `class_name`, newest first
  // (by id, which begins with the set's stamp), each with its recipe;
  // papers are left empty. None when there is no such class.
  bool ListSets(const std::string& teacher, const std::string& class_name,
                std::vector<ClassSet>* sets, std::string* error);
  // Removes the set `id` of `teacher` with its papers' records and marks
  // (not the paper files); a set that is not there is no failure.
  bool RemoveSet(const std::string& teacher, const std::string& id,
                 std::string* error);

  // The set `id` of `teacher`, papers by 学号; *found false when none.
  bool FindSet(const std::string& teacher, const std::string& id, ClassSet* set,
               bool* found, std::string* error);

  // The set that the paper `paper` belongs to and the pupil it was made
  // for; *found false when the paper is in no set.
  bool FindSetPaper(const std::string& teacher, const std::string& paper,
                    std::string* set_id, SetPaper* set_paper, bool* found,
                    std::string* error);

  // Stores `marks` (all but entered_by and entered_at as given) as the
  // marks of `paper`, entered by `who` at `when`, replacing what it had.
  // When the paper already had exactly these marks nothing changes (not
  // who nor when) and *changed is false. REQUIRES: the paper is in a set
  // (FindSetPaper); question numbers distinct and positive.
  bool SaveMarks(const std::string& teacher, const std::string& paper,
                 const PaperMarks& marks, const std::string& who,
                 const std::string& when, bool* changed, std::string* error);

  // The marks of `paper`; *found false when none were entered.
  bool FindMarks(const std::string& teacher, const std::string& paper,
                 PaperMarks* marks, bool* found, std::string* error);

 protected:
  // One result row, a text per column; SQL NULL is the empty text.
  using Row = std::vector<std::string>;

  // REQUIRES of an implementation: `location` is what the messages name.
  explicit ClassStore(std::string location);

  // Runs one statement whose parameters are written $1, $2, ... (each
  // bound as text, in that order), appending its result rows to *rows
  // when rows is not null. False with the reason in *error.
  virtual bool Run(std::string_view sql, const std::vector<std::string>& params,
                   std::vector<Row>* rows, std::string* error) = 0;
  // Begins a transaction that will write, waiting for other writers as
  // the store does.
  virtual bool BeginWrite(std::string* error) = 0;
  // Within BeginWrite: waits until no other program migrates the schema,
  // so that two programs starting at once apply each migration once.
  virtual bool LockSchema(std::string* error) = 0;

  // Brings the schema up to date; see Open.
  bool Migrate(std::string* error);

  const std::string& location() const { return location_; }

 private:
  // Commits, or rolls back and returns false when `ok` is false or the
  // commit fails.
  bool Finish(bool ok, std::string* error);
  bool ClassExists(const std::string& teacher, const std::string& class_name,
                   bool* exists, std::string* error);

  std::string location_;

  ClassStore(const ClassStore&) = delete;
  ClassStore& operator=(const ClassStore&) = delete;
};

#endif  // CLASSES_CLASS_STORE_H_

#ifndef WEB_CLASS_PAGES_H_
#define WEB_CLASS_PAGES_H_

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "classes/class_store.h"
#include "web/http_form.h"
#include "web/page_renderer.h"
#include "web/paper_composer.h"
#include "web/paper_downloads.h"
#include "web/request_handler.h"
#include "web/teacher.h"
#include "web/web_log.h"

// A teacher's classes on the web: the list of their classes (GET
// /classes), a class's page with its roster, the roster's import (an
// uploaded CSV or XLSX file, or CSV pasted as a spreadsheet program copies
// it) and pupils typed one by one,
// and composing a class set (POST /classes); a set's page with its papers
// by 学号 and the whole set's downloads, its marks grid and its statistics
// with the XLSX and CSV exports and the follow-up paper (GET and POST
// /sets/...).
//
// Promise: a teacher reaches only their own classes and sets (any other
// is 404, as one that does not exist); every page shows what the store
// holds, so a mark that was saved is on the grid after any reload; a mark
// for a question its paper lacks is refused (422) and nothing of that
// request is saved; every value a page shows is escaped. Inputs are
// bounded: class names, pupils' fields, the number of rows and fields of a
// form. Each thread keeps a store of its own, so it is safe from several
// threads.
class ClassPages {
 public:
  // The longest class name, in bytes.
  static constexpr std::size_t kMaxClassNameBytes = 120;
  // The most fields one form may hold: a whole grid of a class of 100
  // pupils with 40 questions, and a row and an absent mark per pupil.
  static constexpr std::size_t kMostFormFields = 100 * 42 + 8;

  // Everything given must outlive this object; `store_location` is what
  // ClassStore::Open takes.
  ClassPages(const PageRenderer* renderer, PaperComposer* composer,
             const PaperDownloads* downloads, std::string store_location,
             WebLog* log);

  // GET /classes: the teacher's classes with their pupil counts and the
  // form of a new class; with ?name=C the page of class C (404 when the
  // teacher has none).
  WebResponse Classes(const Teacher& teacher, std::string_view query) const;
  // POST /classes: by the form's "action": "roster" replaces the roster of
  // class "class" by the uploaded CSV or XLSX file "roster_file" when one
  // was sent, else by the pasted CSV "roster"; "pupil" adds (or renames) pupil
  // "number" "name"; "compose" composes a set of "recipe" for the class
  // and goes to its page. A refused roster or pupil shows the page again
  // with the reason (422) and changes nothing.
  WebResponse ChangeClass(const Teacher& teacher,
                          const HttpForm::Fields& form) const;
  // True for the rests GET /sets/ takes: "<id>", "<id>/marks",
  // "<id>/stats", "<id>/export.xlsx", "<id>/export.csv" and the set's
  // downloads "<id>.pdf", "<id>-key.pdf", "<id>-teacher.pdf", "<id>.docx".
  static bool IsSetPath(std::string_view rest);
  // True for the rests POST /sets/ takes: "<id>/marks", "<id>/follow-up".
  static bool IsSetPost(std::string_view rest);
  // GET /sets/<rest>.
  WebResponse SetPage(const Teacher& teacher, std::string_view rest,
                      std::string_view query) const;
  // POST /sets/<id>/marks: stores the marks of every row the form holds
  // ("<i>" the stamp of the set's paper i, "<i>.<q>" a cell, "<i>.a"
  // absent); a form with "ajax" is answered 200 with the row's score as
  // text, else 303 back to the grid. POST /sets/<id>/follow-up: composes
  // the follow-up paper and goes to it.
  WebResponse SetPost(const Teacher& teacher, std::string_view rest,
                      const HttpForm::Fields& form) const;

 private:
  ClassPages(const ClassPages&) = delete;
  ClassPages& operator=(const ClassPages&) = delete;

  struct SetData;

  // The store of this thread, opened on its first use; null with a 500
  // page in *failure when it cannot be opened.
  ClassStore* OpenStore(const Teacher& teacher, WebResponse* failure) const;
  WebResponse ClassPage(const Teacher& teacher, ClassStore* store,
                        const std::string& name, int status,
                        const std::string& message,
                        const std::string& notice) const;
  // Loads set `id` with its papers' questions (and with `with_marks`
  // their marks) into *data: of every paper, or when `rows` is not null of
  // the papers whose row index is one of its fields (the others are listed
  // without questions). False with the answer (404, 500) in *failure.
  bool LoadSet(const Teacher& teacher, ClassStore* store, const std::string& id,
               bool with_marks, const HttpForm::Fields* rows, SetData* data,
               WebResponse* failure) const;
  WebResponse SetOverview(const Teacher& teacher, const SetData& data) const;
  WebResponse MarksGrid(const Teacher& teacher, const SetData& data,
                        bool saved) const;
  WebResponse Statistics(const Teacher& teacher, const SetData& data,
                         const std::string& message) const;
  WebResponse Export(const SetData& data, bool xlsx) const;
  WebResponse Print(const Teacher& teacher, const SetData& data,
                    PaperDownloads::Kind kind) const;
  WebResponse SaveMarks(const Teacher& teacher, ClassStore* store,
                        const SetData& data,
                        const HttpForm::Fields& form) const;
  WebResponse Failure(const Teacher& teacher, const std::string& why) const;
  WebResponse NotFound(const Teacher& teacher) const;

  const PageRenderer* renderer_;
  PaperComposer* composer_;
  const PaperDownloads* downloads_;
  std::string store_location_;
  WebLog* log_;
  mutable std::mutex mutex_;  // guards stores_
  // Each thread's store, opened on its first request.
  mutable std::map<std::thread::id, std::unique_ptr<ClassStore>> stores_;
};

#endif  // WEB_CLASS_PAGES_H_

#include "web/paper_library.h"

#include <algorithm>

#include "store/file_manager.h"
#include "store/paper_format.h"
#include "store/paper_index.h"
#include "store/paper_scanner.h"

PaperLibrary::PaperLibrary(Env* env) : env_(env) {}

bool PaperLibrary::IsStamp(std::string_view text) {
  return PaperFormat::IsStamp(text);
}

bool PaperLibrary::DirectoryIdentity(const std::string& username,
                                     Env::FileIdentity* identity) {
  FileManager store(env_);
  Env::Error error;
  return env_->GetFileIdentity(store.TeacherDirectory(username), identity,
                               &error);
}

bool PaperLibrary::ReadPaper(const std::string& username,
                             const std::string& name, PaperOutline* outline) {
  FileManager store(env_);
  // The reader of varneth-papers: a regular file in the directory or a
  // link that stays in it, not too large; one it could not read whole is
  // not shown.
  PaperScanner::UnreadPaper unread;
  return store.LoadPaperOutline(username, name, outline, &unread) &&
         unread.step == Env::Step::kNone;
}

std::vector<PaperLibrary::Summary> PaperLibrary::ReadList(
    const std::string& username) {
  FileManager store(env_);
  std::vector<Summary> papers;
  for (const std::string& name : store.ListPaperFiles(username)) {
    if (!PaperFormat::IsPaperFileName(name)) continue;
    PaperOutline outline;
    if (!ReadPaper(username, name, &outline)) continue;
    PaperSheet sheet;
    PaperSheet::FromOutline(outline, &sheet);
    papers.push_back({std::string(PaperIndex::StampOf(name)),
                      std::move(sheet.title), std::move(sheet.level_name),
                      std::move(sheet.version), sheet.question_count});
  }
  std::reverse(papers.begin(), papers.end());
  return papers;
}

bool PaperLibrary::Load(const std::string& username, std::string_view stamp,
                        PaperSheet* sheet) {
  if (!IsStamp(stamp)) return false;
  PaperOutline outline;
  if (!ReadPaper(username, PaperFormat::PaperFileName(std::string(stamp)),
                 &outline)) {
    return false;
  }
  PaperSheet::FromOutline(outline, sheet);
  return true;
}

bool PaperLibrary::Remove(const std::string& username, std::string_view stamp,
                          std::string* error) {
  error->clear();
  if (!IsStamp(stamp)) return false;
  FileManager store(env_);
  const std::string directory = store.TeacherDirectory(username) + "/";
  const std::string paper =
      directory + PaperFormat::PaperFileName(std::string(stamp));
  Env::FileInfo info;
  Env::Error failure;
  if (!env_->Stat(paper, /*follow_links=*/false, &info, &failure) ||
      info.type == Env::EntryType::kDirectory) {
    return false;
  }
  if (!env_->RemoveFile(paper, &failure)) {
    *error = failure.message;
    return false;
  }
  // What was printed from it beside it goes with it.
  constexpr std::string_view kEditions[] = {"", "-key", "-teacher"};
  constexpr std::string_view kExtensions[] = {".pdf", ".docx"};
  for (const std::string_view edition : kEditions) {
    for (const std::string_view extension : kExtensions) {
      const std::string printed = directory + std::string(stamp) +
                                  std::string(edition) + std::string(extension);
      if (env_->Stat(printed, /*follow_links=*/false, &info, &failure) &&
          info.type != Env::EntryType::kDirectory) {
        env_->RemoveFile(printed, &failure);
      }
    }
  }
  return true;
}

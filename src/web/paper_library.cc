#include "web/paper_library.h"

#include <algorithm>

#include "store/file_manager.h"
#include "store/paper_format.h"
#include "store/paper_index.h"

namespace {

constexpr std::string_view kPaperSuffix = ".txt";

}  // namespace

PaperLibrary::PaperLibrary(Env* env) : env_(env) {}

bool PaperLibrary::IsStamp(std::string_view text) {
  return PaperFormat::IsStamp(text);
}

std::vector<PaperLibrary::Summary> PaperLibrary::ReadAll(
    const std::string& username) {
  FileManager store(env_);
  const std::string directory = store.TeacherDirectory(username);
  std::vector<Summary> papers;
  for (const std::string& name : store.ListPaperFiles(username)) {
    if (!PaperFormat::IsPaperFileName(name)) continue;
    std::string bytes;
    Env::Error error;
    if (!env_->ReadFile(directory + "/" + name, &bytes, &error)) continue;
    Summary summary;
    summary.stamp = PaperIndex::StampOf(name);
    PaperSheet::Parse(bytes, &summary.sheet);
    papers.push_back(std::move(summary));
  }
  std::reverse(papers.begin(), papers.end());
  return papers;
}

PaperLibrary::Papers PaperLibrary::List(const std::string& username) {
  FileManager store(env_);
  Env::FileIdentity identity;
  Env::Error error;
  if (!env_->GetFileIdentity(store.TeacherDirectory(username), &identity,
                             &error)) {
    return std::make_shared<const std::vector<Summary>>();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = listings_.find(username);
    if (found != listings_.end() && found->second.directory == identity) {
      return found->second.papers;
    }
  }
  Papers papers =
      std::make_shared<const std::vector<Summary>>(ReadAll(username));
  std::lock_guard<std::mutex> lock(mutex_);
  listings_[username] = Listing{identity, papers};
  return papers;
}

bool PaperLibrary::Load(const std::string& username, std::string_view stamp,
                        PaperSheet* sheet) {
  if (!IsStamp(stamp)) return false;
  FileManager store(env_);
  std::string bytes;
  Env::Error error;
  const std::string path = store.TeacherDirectory(username) + "/" +
                           std::string(stamp) + std::string(kPaperSuffix);
  if (!env_->ReadFile(path, &bytes, &error)) return false;
  PaperSheet::Parse(bytes, sheet);
  return true;
}

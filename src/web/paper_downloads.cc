#include "web/paper_downloads.h"

#include <chrono>
#include <utility>
#include <vector>

#include "web/child_process.h"
#include "web/paper_library.h"

namespace {

using Kind = PaperDownloads::Kind;

struct KindName {
  Kind kind;
  std::string_view suffix;
  std::string_view option;  // of the print command; empty for none
  std::string_view content_type;
};

// The plain ".pdf" row must stay last: ParseName stops at the first suffix that fits, and NameOf
// falls back to index 3. Were it first, "20261222_101010-key.pdf" would leave
// "20261222_101010-key", which is no stamp, and be refused.
constexpr KindName kKinds[] = {
    {Kind::kKey, "-key.pdf", "--key", "application/pdf"},
    {Kind::kTeacher, "-teacher.pdf", "--teacher", "application/pdf"},
    {Kind::kDocx, ".docx", "--docx",
     "application/"
     "vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {Kind::kPaper, ".pdf", "", "application/pdf"},
};

const KindName& NameOf(Kind kind) {
  for (const KindName& name : kKinds) {
    if (name.kind == kind) return name;
  }
  return kKinds[3];
}

constexpr auto kPrintTime = std::chrono::seconds(120);
constexpr std::size_t kMostBytes = 64 << 20;

}  // namespace

PaperDownloads::PaperDownloads(std::string papers_program)
    : papers_program_(std::move(papers_program)) {
  // Both output streams are searched, since usage text may come on either, and the exit status is
  // not looked at. A flag stays false when its option is not mentioned.
  const ChildProcess::Result usage = ChildProcess::Run(
      {papers_program_, "--help"}, std::chrono::seconds(10), 1 << 20);
  const std::string text = usage.out + usage.err;
  teacher_edition_ = text.find("--teacher") != std::string::npos;
  docx_ = text.find("--docx") != std::string::npos;
}

bool PaperDownloads::SplitName(std::string_view name, std::string* base,
                               Kind* kind) {
  for (const KindName& candidate : kKinds) {
    if (!name.ends_with(candidate.suffix) ||
        name.size() == candidate.suffix.size()) {
      continue;
    }
    *base = name.substr(0, name.size() - candidate.suffix.size());
    *kind = candidate.kind;
    return true;
  }
  return false;
}

std::string_view PaperDownloads::Suffix(Kind kind) {
  return NameOf(kind).suffix;
}

bool PaperDownloads::ParseName(std::string_view name, std::string* stamp,
                               Kind* kind) {
  std::string base;
  if (!SplitName(name, &base, kind) || !PaperLibrary::IsStamp(base)) {
    return false;
  }
  *stamp = std::move(base);
  return true;
}

std::string PaperDownloads::FileName(std::string_view stamp, Kind kind) {
  return std::string(stamp) + std::string(NameOf(kind).suffix);
}

std::string PaperDownloads::ContentType(Kind kind) {
  return std::string(NameOf(kind).content_type);
}

bool PaperDownloads::Supports(Kind kind) const {
  switch (kind) {
    case Kind::kTeacher:
      return teacher_edition_;
    case Kind::kDocx:
      return docx_;
    default:
      return true;
  }
}

bool PaperDownloads::Make(const std::string& username, const std::string& stamp,
                          Kind kind, std::string* bytes,
                          std::string* error) const {
  // The options first; after "--" a user name that begins with "-" is
  // still a name.
  std::vector<std::string> argv = {papers_program_, "print"};
  const std::string_view option = NameOf(kind).option;
  if (!option.empty()) argv.emplace_back(option);
  argv.insert(argv.end(), {"-o", "-", "--", username, stamp});
  ChildProcess::Result result = ChildProcess::Run(argv, kPrintTime, kMostBytes);
  if (!result.ran || result.exit_status != 0) {
    *error = result.ran ? result.err : result.failure;
    return false;
  }
  *bytes = std::move(result.out);
  return true;
}

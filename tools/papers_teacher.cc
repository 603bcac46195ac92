#include "papers_teacher.h"

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "accounts/accounts_file.h"
#include "os/env.h"

namespace {

constexpr char kPapersRoot[] = "exams";

constexpr std::string_view kNoSuchAccount = "错误：没有这个账户: ";
constexpr std::string_view kNoSuchAccountIn = "（账户设置文件 ";
constexpr std::string_view kNoSuchAccountAfter = " 中没有此用户）\n";
constexpr std::string_view kNoPapersRoot = "错误：找不到试卷文件夹 ";
constexpr std::string_view kNoPapersRootAfter =
    "；请在存放 exams 的目录中运行 varneth-papers\n";

// False, with the message, when a setting is found and has no account
// `username`.
bool CheckAccount(const std::string& username, std::string* message) {
  const std::string path = AccountsFile::DefaultPath();
  AccountsFile setting(path);
  std::string unused;
  if (!setting.Load(&unused) || setting.Find(username) != nullptr) return true;
  *message = std::string(kNoSuchAccount) + username +
             std::string(kNoSuchAccountIn) + path +
             std::string(kNoSuchAccountAfter);
  return false;
}

// The folder "exams" of the working directory as an absolute path, for a
// message; as it stands when the working directory cannot be told.
std::string PapersRootForMessage() {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? std::string(kPapersRoot) : (cwd / kPapersRoot).string();
}

bool CheckPapersRoot(std::string* message) {
  Env::FileInfo info;
  Env::Error error;
  if (Env::Default()->Stat(kPapersRoot, /*follow_links=*/true, &info, &error) ||
      error.number != ENOENT) {
    // Something is there, or it cannot be told: reading says what is wrong.
    return true;
  }
  *message = std::string(kNoPapersRoot) + PapersRootForMessage() +
             std::string(kNoPapersRootAfter);
  return false;
}

}  // namespace

bool CheckAccountKnown(const std::string& username, std::string* message) {
  return CheckAccount(username, message);
}

bool CheckTeacherKnown(const std::string& username, std::string* message) {
  return CheckAccount(username, message) && CheckPapersRoot(message);
}

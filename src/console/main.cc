// The console front end of Varneth: the welcome banner, the login dialogue and
// the command loop of a logged-in teacher. Every text the dialogue shows is
// defined once below. Standard output is flushed before every read, so a
// prompt is always visible while the program waits; the end of standard input
// ends the program with the goodbye message and exit status 0.

#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/auth_manager.h"
#include "accounts/difficulty_level.h"
#include "console/line_reader.h"
#include "console/session_manager.h"
#include "generators/question_generator.h"
#include "os/console_output.h"
#include "os/out_of_memory.h"
#include "store/file_manager.h"

namespace {

// ---- Console texts. ----
constexpr std::string_view kRuleLine =
    "=====================================\n";
constexpr std::string_view kTitle = "     Varneth\n";
constexpr std::string_view kLoginPrompt =
    "请输入用户名和密码（格式：用户名 密码），或输入 quit 退出系统：\n";
// Shown where the login line and every command are typed.
constexpr std::string_view kInputPrompt = "> ";
constexpr std::string_view kGoodbye = "感谢使用Varneth，再见！\n";
constexpr std::string_view kCredentialsRejected = "请输入正确的用户名、密码\n";
constexpr std::string_view kLoginSucceededBefore = "登录成功！当前选择为";
constexpr std::string_view kLoginSucceededAfter = "出题\n";
constexpr std::string_view kMenuUser = "当前用户: ";
constexpr std::string_view kMenuUserLevelBefore = " (";
constexpr std::string_view kMenuUserLevelAfter = "老师)\n";
constexpr std::string_view kMenuLevel = "当前出题类型: ";
constexpr std::string_view kMenuChoices =
    "请选择操作:\n"
    "1. 生成题目（输入题目数量 10-30）\n"
    "2. 切换难度（输入：切换为小学/初中/高中）\n"
    "3. 退出登录（输入：-1）\n";
constexpr std::string_view kLoggingOut = "退出当前用户，重新登录...\n";
constexpr std::string_view kLevelWordRejected =
    "请输入小学、初中和高中三个选项中的一个\n";
constexpr std::string_view kSwitched = "切换成功！当前出题类型: ";
constexpr std::string_view kCountOutOfRange =
    "题目数量范围应为10-30，请重新输入\n";
constexpr std::string_view kGeneratingBefore = "正在生成";
constexpr std::string_view kGeneratingCount = "数学题目，数量: ";
constexpr std::string_view kGeneratingAfter = "...\n";
constexpr std::string_view kPaperSaved = "题目生成完成！已保存到文件。\n";
constexpr std::string_view kPaperNotSaved = "文件保存失败！\n";
constexpr std::string_view kInvalidCommand =
    "无效命令，请重新输入\n"
    "有效命令：10-30（生成题目）、-1（退出登录）、切换为小学/初中/高中\n";

constexpr std::string_view kUsage =
    "用法: varneth [-h | --help | --version] [--]\n"
    "\n"
    "Varneth 供中小学数学老师出试卷：老师登录后输入题目数量（10-30），\n"
    "程序按当前学段（小学、初中、高中）生成随机算术题，并保存为一份试卷。\n"
    "不带参数启动时进入对话：按“用户名 密码”登录，输入 quit 退出。\n"
    "\n"
    "账户设置：环境变量 VARNETH_ACCOUNTS 指定的文件，未设置时为当前目录下的\n"
    "accounts.conf；首次使用前用 varneth-accounts init 创建。\n"
    "试卷保存在当前目录下的 ./exams/<老师>/ 中（九个默认账户的目录名为拼音，\n"
    "如 zhangsan1），每份试卷一个以保存时间命名的 .txt 文件。\n"
    "\n"
    "选项:\n"
    "  -h, --help  显示本说明并退出\n"
    "  --version   显示版本号并退出\n"
    "  --          结束选项（本程序不接受其他参数）\n";
constexpr std::string_view kUnknownArgument = "varneth: 无法识别的参数: ";
// On standard error, once per unusable change of the accounts setting,
// followed by what is wrong with it.
constexpr std::string_view kSettingChangeUnusable =
    "警告：账户设置改动后无法使用，继续沿用上次读入的账户：";

// ---- Exit statuses. ----
constexpr int kExitSuccess = 0;
// Arguments other than -h, --help or --version alone.
constexpr int kExitUsage = 2;
// The accounts setting is missing, unreadable, invalid or without accounts.
constexpr int kExitNoAccounts = 2;

// ---- Commands and quit words. ----
constexpr std::string_view kLogoutCommand = "-1";
constexpr std::string_view kSwitchPrefix = "切换为";
constexpr std::string_view kQuitWords[] = {"quit", "exit", "退出"};
constexpr int kMinCount = 10;
constexpr int kMaxCount = 30;

// The program's one reader of standard input.
LineReader& Input() {
  static LineReader line_reader;
  return line_reader;
}

// Shows the input prompt, reads one whole line into *line and trims the
// blanks (U+0020 only) at both ends. Standard output is flushed and checked
// first: once it has failed nobody can read the dialogue, so it ends as at
// the end of input (the reader is left at its end) before any further line
// is carried out. Only lines read with kKeep can be recalled on a terminal.
// False once no line can be read.
bool ReadLine(LineReader::HistoryUse history_use, std::string* line) {
  if (!Input().ReadLine(kInputPrompt, history_use, line)) return false;
  const std::string::size_type first = line->find_first_not_of(' ');
  if (first == std::string::npos) {
    line->clear();
  } else {
    line->erase(line->find_last_not_of(' ') + 1);
    line->erase(0, first);
  }
  return true;
}

bool IsQuitWord(const std::string& input) {
  for (std::string_view quit_word : kQuitWords) {
    if (input == quit_word) return true;
  }
  return false;
}

void PrintLoginSucceeded(std::string_view difficulty_name) {
  std::cout << kLoginSucceededBefore << difficulty_name << kLoginSucceededAfter;
}

void PrintInvalidCommand() { std::cout << kInvalidCommand; }

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kShortHelpOption = "-h";
constexpr std::string_view kVersionOption = "--version";

constexpr std::string_view kEndOfOptions = "--";
// What HandleArguments returns when the dialogue is to run.
constexpr int kRunDialogue = -1;

// Where the options of argv end: the index of the first "--", else argc.
int EndOfOptions(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == kEndOfOptions) return i;
  }
  return argc;
}

// The first argument that cannot stand where it stands (an unknown option,
// a second option, or anything after "--" at `end`), or null.
const char* FirstUnexpectedArgument(int argc, char* argv[], int end) {
  if (end >= 2) {
    const std::string_view option = argv[1];
    const bool known = option == kHelpOption || option == kShortHelpOption ||
                       option == kVersionOption;
    if (!known) return argv[1];
    if (end > 2) return argv[2];
  }
  return end + 1 < argc ? argv[end + 1] : nullptr;
}

// Handles the command-line arguments. "--" ends the options, and the
// program takes no operands, so "--" may only stand last. Returns
// kRunDialogue when there are no arguments but a last "--", else the exit
// status: kExitSuccess for -h, --help or --version alone, kExitUsage for
// anything else.
int HandleArguments(int argc, char* argv[]) {
  const int end = EndOfOptions(argc, argv);
  if (const char* unexpected = FirstUnexpectedArgument(argc, argv, end)) {
    std::cerr << kUnknownArgument << unexpected << '\n' << kUsage;
    return kExitUsage;
  }
  if (end == 1) return kRunDialogue;
  if (argv[1] == kVersionOption) {
    std::cout << "varneth " << VARNETH_VERSION << '\n';
  } else {
    std::cout << kUsage;
  }
  return kExitSuccess;
}

}  // namespace

// Prints the welcome banner.
void ShowWelcome() { std::cout << kRuleLine << kTitle << kRuleLine; }

// All whitespace-separated tokens left in `iss`, in order.
std::vector<std::string> ExtractTokens(std::istringstream& iss) {
  std::vector<std::string> tokens;
  std::string token;
  while (iss >> token) tokens.push_back(token);
  return tokens;
}

// True when both tokens are present and nothing follows them in `iss` (which
// is consumed).
bool ValidateInputFormat(const std::string& username,
                         const std::string& password, std::istringstream& iss) {
  if (username.empty() || password.empty()) return false;
  return ExtractTokens(iss).empty();
}

// The steps after a successful credential check: the success line, the
// session's user and level, and the teacher directory.
void HandleLoginSuccess(const std::string& username,
                        const std::string& user_type,
                        SessionManager& session_manager,
                        FileManager& file_manager) {
  // Here a code that is no difficulty code counts as primary.
  const DifficultyLevel* level = FindLevelByCode(user_type);
  PrintLoginSucceeded(level != nullptr ? level->name : kPrimaryLevel.name);
  session_manager.SetUser(username, user_type);
  file_manager.CreateUserDirectory(username);
}

// One login attempt. Returns true when another attempt is to follow (the line
// was rejected), false when the attempts are over: after a quit word or the
// end of input (`username` stays empty), or after a successful login, which
// stores the user name in `username` and the account's code in `user_type`.
bool HandleLogin(AuthManager& auth_manager, SessionManager& session_manager,
                 FileManager& file_manager, std::string& username,
                 std::string& user_type) {
  std::cout << kLoginPrompt;
  std::string input;
  // A login line holds a password: it is never kept for recall.
  if (!ReadLine(LineReader::HistoryUse::kForget, &input) || IsQuitWord(input)) {
    std::cout << kGoodbye;
    return false;
  }
  if (Input().line_too_long()) {
    std::cout << kCredentialsRejected;
    return true;
  }

  std::istringstream iss(input);
  std::string typed_username;
  std::string password;
  iss >> typed_username >> password;
  const bool accepted =
      !typed_username.empty() && !password.empty() &&
      ExtractTokens(iss).empty() &&
      auth_manager.Authenticate(typed_username, password, &user_type);
  std::string setting_error;
  if (auth_manager.TakeReloadError(&setting_error)) {
    std::cerr << kSettingChangeUnusable << setting_error << std::endl;
  }
  if (!accepted) {
    std::cout << kCredentialsRejected;
    return true;
  }

  // As specified, a code that is no difficulty code counts as senior here.
  const DifficultyLevel* level = FindLevelByCode(user_type);
  PrintLoginSucceeded(level != nullptr ? level->name : kSeniorLevel.name);
  username = typed_username;
  session_manager.SetUser(username, user_type);
  file_manager.CreateUserDirectory(username);
  return false;
}

// Prints the main menu for `username` at the level named `difficulty`.
void ShowMainMenu(const std::string& username, const std::string& difficulty) {
  std::cout << '\n'
            << kRuleLine << kMenuUser << username << kMenuUserLevelBefore
            << difficulty << kMenuUserLevelAfter << kMenuLevel << difficulty
            << '\n'
            << kRuleLine << kMenuChoices;
}

// The switch command: selects the level named after the prefix "切换为", or
// prints the level message. Always true (the teacher stays logged in).
bool HandleSwitchDifficulty(const std::string& command,
                            SessionManager& session_manager) {
  const std::string new_difficulty = command.substr(kSwitchPrefix.size());
  const DifficultyLevel* level = FindLevelByName(new_difficulty);
  if (level == nullptr) {
    std::cout << kLevelWordRejected;
    return true;
  }
  if (session_manager.SwitchDifficulty(std::string(level->code))) {
    std::cout << kSwitched << new_difficulty << '\n';
  }
  return true;
}

// The generate command: converts `command` to a count, composes that many
// questions of the current level and saves them as a paper of `username`'s.
// Any std::exception on the way (an unconvertible or overflowing count
// included) gives the invalid-command lines. Always true.
bool HandleGenerateQuestions(const std::string& command,
                             SessionManager& session_manager,
                             FileManager& file_manager,
                             const std::string& username) {
  try {
    const int count = std::stoi(command);
    if (count < kMinCount || count > kMaxCount) {
      std::cout << kCountOutOfRange;
      return true;
    }
    QuestionGenerator* generator = session_manager.GetCurrentGenerator();
    if (generator == nullptr) {
      // No level selected: nothing can be generated.
      PrintInvalidCommand();
      return true;
    }
    std::cout << kGeneratingBefore << session_manager.GetCurrentDifficulty()
              << kGeneratingCount << count << kGeneratingAfter;
    const std::vector<std::string> questions =
        generator->GenerateQuestions(count, username);
    if (file_manager.SaveQuestions(username, questions)) {
      std::cout << kPaperSaved;
    } else {
      std::cout << kPaperNotSaved;
    }
  } catch (const std::exception&) {
    PrintInvalidCommand();
  }
  return true;
}

// Dispatches one non-empty command line. False after the logout command.
bool ProcessCommand(const std::string& command, SessionManager& session_manager,
                    FileManager& file_manager, const std::string& username) {
  if (command == kLogoutCommand) {
    std::cout << kLoggingOut;
    return false;
  }
  if (command.starts_with(kSwitchPrefix)) {
    return HandleSwitchDifficulty(command, session_manager);
  }
  return HandleGenerateQuestions(command, session_manager, file_manager,
                                 username);
}

// The command loop of `username`: the menu before every command, until the
// logout command or the end of input (then the goodbye message is printed and
// the input is left at its end, which tells main to end). Up and Down recall
// the commands of this session only.
void UserSessionLoop(SessionManager& session_manager, FileManager& file_manager,
                     const std::string& username) {
  Input().ClearHistory();
  bool logged_in = true;
  while (logged_in) {
    ShowMainMenu(username, session_manager.GetCurrentDifficulty());
    std::string command;
    if (!ReadLine(LineReader::HistoryUse::kKeep, &command)) {
      std::cout << kGoodbye;
      return;
    }
    if (Input().line_too_long()) {
      PrintInvalidCommand();
      continue;
    }
    if (command.empty()) continue;
    logged_in =
        ProcessCommand(command, session_manager, file_manager, username);
  }
}

namespace {

// The program proper; main checks its output.
int Run(int argc, char* argv[]) {
  if (argc > 1) {
    const int status = HandleArguments(argc, argv);
    if (status != kRunDialogue) return status;
  }

  AuthManager auth_manager;
  if (!auth_manager.loaded()) {
    std::cerr << auth_manager.load_error() << '\n';
    return kExitNoAccounts;
  }
  SessionManager session_manager;
  FileManager file_manager;

  while (true) {
    ShowWelcome();
    std::string username;
    std::string user_type;
    bool continue_login = true;
    while (continue_login) {
      continue_login = HandleLogin(auth_manager, session_manager, file_manager,
                                   username, user_type);
    }
    if (username.empty()) break;
    UserSessionLoop(session_manager, file_manager, username);
    if (Input().at_end()) break;
  }
  std::cout.flush();
  return kExitSuccess;
}

}  // namespace

// Output that cannot be written turns a success into a failure (see
// ConsoleOutput).
int main(int argc, char* argv[]) {
  OutOfMemory::Install();
  if (!ConsoleOutput::Start()) return ConsoleOutput::Finish(0);
  return ConsoleOutput::Finish(Run(argc, argv));
}

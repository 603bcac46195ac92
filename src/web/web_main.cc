// varneth-web: the web front end of Varneth. Serves the teachers of the
// accounts setting their papers in a browser, from the working directory
// that holds the setting (or $VARNETH_ACCOUNTS) and "exams".

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "accounts/accounts_file.h"
#include "accounts/password_hash.h"
#include "classes/class_store.h"
#include "web/class_pages.h"
#include "web/command_composer.h"
#include "web/compose_pages.h"
#include "web/delete_pages.h"
#include "web/download_pages.h"
#include "web/http_server.h"
#include "web/login_limiter.h"
#include "web/page_renderer.h"
#include "web/paper_allowance.h"
#include "web/paper_downloads.h"
#include "web/paper_library.h"
#include "web/paper_view_pages.h"
#include "web/recipe_pages.h"
#include "web/session_store.h"
#include "web/teacher_recipes.h"
#include "web/web_accounts.h"
#include "web/web_app.h"
#include "web/web_log.h"

namespace {

// Exit statuses must not be negative: ParseArguments returns -1 to say that the program should go
// on.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "用法：varneth-web [--listen 地址:端口] [--secure-cookies] "
    "[--behind-proxy]\n"
    "                  [--max-connections N] [--max-per-address N]\n"
    "                  [--papers-per-hour N] [--paper-quota N]\n"
    "Varneth 的网页端：老师用账户设置中的用户名和密码在浏览器中登录，\n"
    "查看、组卷并下载自己的试卷。在存放账户设置（accounts.conf，或环境变量\n"
    "VARNETH_ACCOUNTS 指定的文件）和 exams 目录的目录中运行。\n"
    "\n"
    "  --listen 地址:端口     监听的地址，默认 127.0.0.1:8080（IPv6 写作 "
    "[::1]:8080）\n"
    "  --secure-cookies       Cookie 只经 HTTPS 发送（在 HTTPS "
    "反向代理之后使用）\n"
    "  --behind-proxy         本机（反向代理）转来的请求按其 X-Real-IP "
    "头的地址计数\n"
    "  --max-connections N    同时保持的连接数上限，默认 1000\n"
    "  --max-per-address N    同一地址（IPv6 为同一 /64）的连接数上限，默认 "
    "64\n"
    "  --papers-per-hour N    每位老师每小时至多组卷的份数，默认 120\n"
    "  --paper-quota N        每位老师至多保存的试卷份数，默认 5000\n"
    "  --help                 显示本说明\n"
    "  --version              显示版本号\n"
    "\n"
    "每个请求在标准错误上记一行；收到 SIGTERM 后做完手头的请求再退出。\n";

struct Arguments {
  std::string address = "127.0.0.1";
  unsigned short port = 8080;
  bool secure_cookies = false;
  bool behind_proxy = false;
  std::size_t max_connections = 1000;
  std::size_t max_per_address = 64;
  std::size_t papers_per_hour = 120;
  std::size_t paper_quota = 5000;
};

// Reads a whole number from 1 to 1000000.
bool ParseCount(std::string_view text, std::size_t* count) {
  // Seven digits are enough for 1000000 and keep the sum far from overflow; larger values such as
  // 9999999 are left to the range check below. On failure *count keeps its default.
  if (text.empty() || text.size() > 7) return false;
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value < 1 || value > 1000000) return false;
  *count = value;
  return true;
}

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // Flushed at once, since the line that announces the address would otherwise sit in the buffer
  // while the server runs, when stdout is a pipe or file.
  std::fflush(stream);
}

// Reads "ADDR:PORT" (ADDR may be "[v6]").
bool ParseListen(std::string_view text, Arguments* arguments) {
  // The last colon splits the text, because an IPv6 address has colons of its own: "[::1]:8080"
  // gives the host "[::1]", then "::1" without brackets, and the port 8080.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  unsigned long value = 0;
  for (const char c : port) {
    // The length limit holds the value to at most 99999 before the range check, so a long run of
    // digits cannot wrap around to a valid port. Port 0 is accepted.
    if (c < '0' || c > '9' || port.size() > 5) return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (host.empty() || value > 65535) return false;
  // Stored after every check has passed, so a rejected text leaves the defaults alone.
  arguments->address = host;
  arguments->port = static_cast<unsigned short>(value);
  return true;
}

// Returns -1 to go on, else the exit status.
int ParseArguments(int argc, char** argv, Arguments* arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Write(stdout, kUsage);
      return kExitOk;
    }
    if (arg == "--version") {
      Write(stdout, std::string("varneth-web ") + VARNETH_VERSION + "\n");
      return kExitOk;
    }
    if (arg == "--secure-cookies") {
      arguments->secure_cookies = true;
    } else if (arg == "--behind-proxy") {
      arguments->behind_proxy = true;
    } else if (arg == "--listen" && i + 1 < argc &&
               ParseListen(argv[i + 1], arguments)) {
      ++i;
    } else if (arg == "--max-connections" && i + 1 < argc &&
               ParseCount(argv[i + 1], &arguments->max_connections)) {
      ++i;
    } else if (arg == "--max-per-address" && i + 1 < argc &&
               ParseCount(argv[i + 1], &arguments->max_per_address)) {
      ++i;
    } else if (arg == "--papers-per-hour" && i + 1 < argc &&
               ParseCount(argv[i + 1], &arguments->papers_per_hour)) {
      ++i;
    } else if (arg == "--paper-quota" && i + 1 < argc &&
               ParseCount(argv[i + 1], &arguments->paper_quota)) {
      ++i;
    } else {
      Write(stderr, std::string("错误：无效的参数: ") + std::string(arg) +
                        "\n" + kUsage);
      return kExitUsage;
    }
  }
  return -1;
}

// The directory this program lies in.
std::string ProgramDirectory() {
  std::vector<char> path(4096);
  // readlink does not terminate what it writes, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  const std::string full(path.data(), static_cast<std::size_t>(n));
  const std::size_t slash = full.rfind('/');
  // For "/opt/bin/varneth-web" this gives "/opt/bin". A program directly under the root gives an
  // empty string, which still works because the callers append a path starting with '/'.
  return slash == std::string::npos ? "." : full.substr(0, slash);
}

// Where the templates and the style sheet are: installed beside the
// program's share directory, else in the source tree of this build.
std::string DataDirectory(const std::string& program_dir) {
  const std::string installed = program_dir + "/" VARNETH_WEB_INSTALLED_DATA;
  // One readable template decides for the whole directory; whether the rest can be used shows when
  // the renderer loads it.
  if (access((installed + "/templates/layout.mustache").c_str(), R_OK) == 0) {
    return installed;
  }
  return VARNETH_WEB_SOURCE_DATA;
}

// Room for the connections the server holds, and the files they need.
void RaiseDescriptorLimit() {
  // Raises the soft limit to the hard one, which needs no privileges. A failure is ignored and the
  // server runs with the limit it had.
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
      limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int Serve(const Arguments& arguments) {
  if (!PasswordHash::Init()) {
    Write(stderr, "错误：无法初始化 libsodium\n");
    return kExitFailed;
  }
  WebAccounts accounts(AccountsFile::DefaultPath());
  if (!accounts.loaded()) {
    Write(stderr, accounts.load_error() + "\n");
    return kExitUsage;
  }
  const std::string program_dir = ProgramDirectory();
  PageRenderer renderer(DataDirectory(program_dir));
  std::string error;
  if (!renderer.Load(&error)) {
    Write(stderr, "错误：无法读取网页模板：" + error + "\n");
    return kExitFailed;
  }
  const std::string papers_program = program_dir + "/varneth-papers";
  WebLog log;
  PaperLibrary library;
  PaperDownloads downloads(papers_program);
  TeacherRecipes own_recipes;
  CommandComposer composer(papers_program, &own_recipes,
                           program_dir + "/" VARNETH_RECIPES_DIR);
  PaperAllowance allowance({static_cast<int>(arguments.papers_per_hour),
                            static_cast<int>(arguments.paper_quota)});
  DownloadPages download_pages(&renderer, &library, &downloads, &log);
  PaperViewPages paper_pages(&renderer, &library, &download_pages, &composer);
  ComposePages compose_pages(&renderer, &composer, &allowance, &log);
  RecipePages recipe_pages(&renderer, &composer, &own_recipes, &log);
  DeletePages delete_pages(&renderer, &library, &own_recipes, &log);
  ClassPages class_pages(&renderer, &composer, &downloads,
                         ClassStore::DefaultLocation(), &log);
  SessionStore sessions;
  LoginLimiter limiter;
  WebApp::Options app_options;
  app_options.secure_cookies = arguments.secure_cookies;
  app_options.behind_proxy = arguments.behind_proxy;
  WebApp app(app_options, &accounts, &renderer,
             {&paper_pages, &download_pages, &compose_pages, &recipe_pages,
              &delete_pages, &class_pages},
             &sessions, &limiter, &log);

  const int cores =
      static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  HttpServer::Options options;
  options.address = arguments.address;
  options.port = arguments.port;
  options.max_connections = arguments.max_connections;
  options.max_per_address = arguments.max_per_address;
  options.behind_proxy = arguments.behind_proxy;
  options.io_threads = cores;
  // Password checks (each holds 64 MiB while it runs) and the teachers'
  // slow work, each on a pool of its own: two of one key's jobs at a time,
  // eight more waiting.
  options.login_pool = {std::clamp(cores / 2, 2, 4), 2, 8};
  options.teacher_pool = {std::clamp(cores, 2, 8), 2, 8};
  HttpServer server(options, &app, &log);
  if (!server.Listen(&error)) {
    Write(stderr, "错误：" + error + "\n");
    return kExitFailed;
  }
  Write(stdout, "varneth-web 正在监听 " + server.Url() + "\n");
  server.Run();
  log.Event("varneth-web 已停止");
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Two malloc arenas for all threads: with one per thread, what a pool
  // thread frees after a long list stays idle in its own arena, and the
  // server holds as many such lists as it has threads.
  mallopt(M_ARENA_MAX, 2);
  std::signal(SIGPIPE, SIG_IGN);
  Arguments arguments;
  const int status = ParseArguments(argc, argv, &arguments);
  if (status >= 0) return status;
  RaiseDescriptorLimit();
  return Serve(arguments);
}

// Cost of a login and of loading the accounts setting. A login is one
// Argon2id check with the interactive limits; its floor is a bare
// crypto_pwhash_str_verify of the same hash. A load computes no hash; its
// floor is reading the same file, for nine accounts and for large settings
// (BM_LoadAccounts/N beside BM_ReadLargeSettingFile/N: loading should grow
// linearly and stay within 3x of the read).

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "accounts/auth_manager.h"
#include "accounts/default_accounts.h"
#include "accounts/password_hash.h"

namespace {

constexpr char kPassword[] = "bench-password-1";

// A scratch directory with a setting of the nine default accounts with the
// interactive limits, made once for the whole run.
struct BenchSetting {
  BenchSetting() {
    char pattern[] = "/tmp/varneth-bench-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/accounts.conf";
    std::string content = "# benchmark accounts\n";
    for (const DefaultAccount& account : kDefaultAccounts) {
      std::string account_hash;
      if (!PasswordHash::Hash(kPassword, &account_hash)) std::abort();
      if (hash.empty()) hash = account_hash;
      content += std::string(account.username) + " " +
                 std::string(account.difficulty) + " " + account_hash + "\n";
    }
    std::ofstream(path) << content;
  }
  ~BenchSetting() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string dir;
  std::string path;
  std::string hash;  // the hash of the first default account
};

BenchSetting& Setting() {
  static BenchSetting setting;
  return setting;
}

void BM_BareVerify(benchmark::State& state) {
  const std::string& hash = Setting().hash;
  for (auto _ : state) {
    int result =
        crypto_pwhash_str_verify(hash.c_str(), kPassword, sizeof kPassword - 1);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_BareVerify)->Unit(benchmark::kMillisecond);

void BM_AuthenticateKnownName(benchmark::State& state) {
  AuthManager auth(Setting().path);
  if (!auth.loaded()) state.SkipWithError(auth.load_error().c_str());
  std::string user_type;
  for (auto _ : state) {
    benchmark::DoNotOptimize(auth.Authenticate(
        std::string(kDefaultAccounts[0].username), kPassword, &user_type));
  }
}
BENCHMARK(BM_AuthenticateKnownName)->Unit(benchmark::kMillisecond);

void BM_AuthenticateUnknownName(benchmark::State& state) {
  AuthManager auth(Setting().path);
  if (!auth.loaded()) state.SkipWithError(auth.load_error().c_str());
  std::string user_type;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        auth.Authenticate("nobody", kPassword, &user_type));
  }
}
BENCHMARK(BM_AuthenticateUnknownName)->Unit(benchmark::kMillisecond);

void BM_ReadSettingFile(benchmark::State& state) {
  const std::string& path = Setting().path;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string content(std::istreambuf_iterator<char>(in), {});
    benchmark::DoNotOptimize(content);
  }
}
BENCHMARK(BM_ReadSettingFile)->Unit(benchmark::kMicrosecond);

void BM_LoadNineAccounts(benchmark::State& state) {
  const std::string& path = Setting().path;
  for (auto _ : state) {
    AuthManager auth(path);
    if (!auth.loaded()) state.SkipWithError(auth.load_error().c_str());
    benchmark::DoNotOptimize(auth.loaded());
  }
}
BENCHMARK(BM_LoadNineAccounts)->Unit(benchmark::kMicrosecond);

// A setting of `count` accounts with distinct names and one shared
// minimum-limits hash (loading checks the form of a hash, never its cost),
// made once per size.
const std::string& LargeSetting(int count) {
  static std::map<int, std::string> paths;
  std::string& path = paths[count];
  if (!path.empty()) return path;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, kPassword, sizeof kPassword - 1,
                        crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0) {
    std::abort();
  }
  static const char* const kCodes[] = {"primary", "junior", "senior"};
  std::string content = "# benchmark accounts\n";
  for (int i = 0; i < count; ++i) {
    content +=
        "teacher" + std::to_string(i) + " " + kCodes[i % 3] + " " + hash + "\n";
  }
  path = Setting().dir + "/large-" + std::to_string(count) + ".conf";
  std::ofstream(path) << content;
  return path;
}

void BM_ReadLargeSettingFile(benchmark::State& state) {
  const std::string& path = LargeSetting(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string content(std::istreambuf_iterator<char>(in), {});
    benchmark::DoNotOptimize(content);
  }
}
BENCHMARK(BM_ReadLargeSettingFile)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

void BM_LoadAccounts(benchmark::State& state) {
  const std::string& path = LargeSetting(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    AuthManager auth(path);
    if (!auth.loaded()) state.SkipWithError(auth.load_error().c_str());
    benchmark::DoNotOptimize(auth.loaded());
  }
}
BENCHMARK(BM_LoadAccounts)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Cost of a login and of loading the accounts setting. A login is one
// Argon2id check with the interactive limits; its floor is a bare
// crypto_pwhash_str_verify of the same hash. The load of a nine-account
// setting computes no hash; its floor is reading the same file.

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "auth_manager.h"
#include "password_hash.h"

namespace {

constexpr char kPassword[] = "bench-password-1";

// A scratch directory with a setting of nine accounts with the interactive
// limits, made once for the whole run.
struct BenchSetting {
  BenchSetting() {
    char pattern[] = "/tmp/varneth-bench-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/accounts.conf";
    std::string content = "# benchmark accounts\n";
    for (int i = 1; i <= 9; ++i) {
      std::string account_hash;
      if (!PasswordHash::Hash(kPassword, &account_hash)) std::abort();
      if (i == 1) hash = account_hash;
      content +=
          "teacher" + std::to_string(i) + " primary " + account_hash + "\n";
    }
    std::ofstream(path) << content;
  }
  ~BenchSetting() {
    std::remove(path.c_str());
    rmdir(dir.c_str());
  }

  std::string dir;
  std::string path;
  std::string hash;  // the hash of teacher1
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
    benchmark::DoNotOptimize(
        auth.Authenticate("teacher1", kPassword, &user_type));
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

}  // namespace

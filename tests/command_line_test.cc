// The options every installed program answers the same way: -h and --help
// print its usage text, --version its name and the build's version, each on
// standard output with exit status 0 and without reading any setting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;

struct Program {
  std::string name;
  std::string path;
  std::string usage_start;  // how its usage text begins
};

const Program kPrograms[] = {
    {"varneth", VARNETH_BINARY, "用法: varneth "},
    {"varneth-accounts", VARNETH_ACCOUNTS_BINARY, "用法：varneth-accounts "},
    {"varneth-papers", VARNETH_PAPERS_BINARY, "用法: varneth-papers "},
};

// Runs in an empty directory, with a setting path that does not exist, so
// an option that wrongly went on to read the setting or papers would fail.
ProcessResult RunWith(const Program& program, const std::string& option,
                      const std::string& cwd) {
  return RunProcess({program.path, option}, "", cwd,
                    {{"VARNETH_ACCOUNTS", cwd + "/missing.conf"}});
}

TEST(CommandLineTest, HelpAndShortHelpPrintTheSameUsageText) {
  ScopedTempDir dir(false);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const ProcessResult help = RunWith(program, "--help", dir.path());
    const ProcessResult short_help = RunWith(program, "-h", dir.path());

    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(program.usage_start, 0), 0u) << help.out;
    EXPECT_EQ(short_help.exit_code, 0);
    EXPECT_EQ(short_help.err, "");
    EXPECT_EQ(short_help.out, help.out);
  }
}

TEST(CommandLineTest, VersionNamesTheProgramAndTheBuildVersion) {
  ScopedTempDir dir(false);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const ProcessResult result = RunWith(program, "--version", dir.path());

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, program.name + " " + VARNETH_VERSION + "\n");
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace

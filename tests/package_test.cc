// The Debian package as a school's administrator gets it: built with cpack
// from this build directory, unpacked with dpkg-deb into a scratch root, its
// programs and man pages run from there, and checked with lintian. The
// package is built once for all cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// Real cpack, dpkg-deb and lintian processes do the work here, and the cases compare their output
// with literal expectations. SetUpTestSuite fills the static members once, and the cases only read
// them, so they can run in any order or alone. A case looks at the package either as a file,
// through `dpkg-deb -f` and `-c`, or as the tree below root_, whose programs are started in place.
// The version in the file name and control fields is kPackageVersion, while the programs are held
// to VARNETH_VERSION, so the two may differ.
const std::string kPackageVersion = VARNETH_PACKAGE_VERSION;

// std::getline drops the line feed, and one at the very end opens no further line: "a\nb\n" gives
// two lines and empty text gives none. The cases that count lines of output rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Takes off trailing line feeds and spaces only, since the tools end their output with a line
// feed. Text of nothing else becomes empty, which lets a missing control field show as "".
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// The members are static because gtest makes a new fixture object for each case, while the package
// has to outlast them all.
class PackageTest : public ::testing::Test {
 protected:
  // Runs before the first case: builds, looks for the .deb, unpacks it, then runs lintian. The
  // order matters, as each later step needs deb_.
  static void SetUpTestSuite() {
    scratch_ = new ScopedTempDir(false);
    const std::string out = scratch_->path() + "/out";
    root_ = scratch_->path() + "/root";
    // `-B` sends the package to a directory of the scratch area, so a .deb left in the build
    // directory by an earlier run cannot be picked up.
    const ProcessResult cpack = RunProcess(
        {CPACK_PROGRAM, "-G", "DEB", "--config", CPACK_CONFIG, "-B", out}, "",
        scratch_->path());
    // Both streams are kept, because SetUp shows them when no package came out.
    build_log_ = cpack.out + cpack.err;
    for (const std::string& name : ListDirectory(out)) {
      // The size test passes over a file named just ".deb". If several packages are listed, the
      // last one wins.
      if (name.size() > 4 && name.ends_with(".deb")) {
        deb_name_ = name;
        deb_ = out + "/" + name;
      }
    }
    // Nothing is reported at this point; deb_ stays empty and SetUp fails each case with the build
    // log.
    if (deb_.empty()) return;
    // `-x` only writes the package's files and creates root_ if needed. It runs no maintainer
    // scripts and registers nothing with dpkg. Later calls use root_ as their working directory,
    // so it has to exist by then.
    RunProcess({DPKG_DEB_PROGRAM, "-x", deb_, root_}, "", scratch_->path());
    // `--display-info` adds the "I: " lines. The lintian case does not count them as problems, but
    // prints them when it fails.
    lintian_ = RunProcess({LINTIAN_PROGRAM, "--display-info", deb_}, "",
                          scratch_->path());
  }

  // The scratch object must live until the last case is over, as root_ and deb_ are paths inside
  // its directory.
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  // A fatal failure in SetUp makes gtest skip the case's body, so no case runs with an empty deb_.
  void SetUp() override {
    ASSERT_FALSE(deb_.empty()) << "cpack made no package:\n" << build_log_;
  }

  // Given one field name, `dpkg-deb -f` prints the value alone, without the name in front.
  static std::string Field(const std::string& name) {
    return Trimmed(
        RunProcess({DPKG_DEB_PROGRAM, "-f", deb_, name}, "", root_).out);
  }

  // `path` must start with a slash, as none is put between it and root_.
  static std::string Unpacked(const std::string& path) { return root_ + path; }

  static ScopedTempDir* scratch_;
  static std::string root_;  // where the package is unpacked
  static std::string deb_;   // the package file's path
  static std::string deb_name_;
  static std::string build_log_;
  static ProcessResult lintian_;
};

ScopedTempDir* PackageTest::scratch_ = nullptr;
std::string PackageTest::root_;
std::string PackageTest::deb_;
std::string PackageTest::deb_name_;
std::string PackageTest::build_log_;
ProcessResult PackageTest::lintian_;

TEST_F(PackageTest, FileNameAndControlFieldsDescribeThePackage) {
  const std::string arch = Trimmed(
      RunProcess({DPKG_PROGRAM, "--print-architecture"}, "", root_).out);
  EXPECT_EQ(deb_name_, "varneth_" + kPackageVersion + "_" + arch + ".deb");
  EXPECT_EQ(Field("Package"), "varneth");
  EXPECT_EQ(Field("Version"), kPackageVersion);
  EXPECT_EQ(Field("Architecture"), arch);
  EXPECT_EQ(Field("Section"), "education");
  EXPECT_EQ(Field("Priority"), "optional");
  EXPECT_NE(Field("Maintainer"), "");
  EXPECT_NE(Field("Description"), "");
  // Found by dpkg-shlibdeps in the programs, not written by hand.
  const std::string depends = Field("Depends");
  EXPECT_EQ(Field("Recommends"), "fonts-noto-cjk");
  for (const char* library : {"libc6 (", "libsodium", "libedit", "libstdc++",
                              "libgmp", "libpango", "libsqlite3"}) {
    EXPECT_NE(depends.find(library), std::string::npos)
        << library << " in " << depends;
  }
  // PostgreSQL's client is loaded only for a store on a server: no program
  // needs it to start, so the package suggests it and depends on none of
  // the libraries it brings.
  EXPECT_EQ(Field("Suggests"), "libpq5");
  for (const char* library : {"libpq", "libkrb5", "libldap"}) {
    EXPECT_EQ(depends.find(library), std::string::npos)
        << library << " in " << depends;
  }
}

// The maintainer is the project at an address of its own: not a domain kept
// for examples or one that never delivers, and the same that the copyright
// file gives for upstream.
TEST_F(PackageTest, MaintainerIsTheProjectAtItsOwnAddress) {
  const std::string maintainer = Field("Maintainer");
  const std::size_t open = maintainer.find(" <");
  // Fatal, as the arithmetic below would wrap round with npos.
  ASSERT_NE(open, std::string::npos) << maintainer;
  ASSERT_TRUE(maintainer.ends_with(">")) << maintainer;
  EXPECT_EQ(maintainer.substr(0, open), "Varneth developers");
  // The 3 stands for the space and the two angle brackets. In "A <b@c>" the size is 7 and `open`
  // is 1, so three characters are taken from index 3: "b@c".
  const std::string address =
      maintainer.substr(open + 2, maintainer.size() - open - 3);
  const std::size_t at = address.find('@');
  ASSERT_NE(at, std::string::npos) << address;
  std::string domain = address.substr(at + 1);
  // Domain names ignore case, so the comparison is made in lower case. The lambda takes unsigned
  // char because std::tolower is undefined for negative values.
  std::transform(domain.begin(), domain.end(), domain.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  for (const std::string reserved :
       {"example.org", "example.com", "example.net", "localhost", "invalid",
        "test", "example", "local", "localdomain"}) {
    // The dot in front keeps the match to whole labels: "mail.example.org" is refused,
    // "myexample.org" is not.
    EXPECT_FALSE(domain == reserved || domain.ends_with("." + reserved))
        << domain;
  }
  const std::string copyright =
      ReadFile(Unpacked("/usr/share/doc/varneth/copyright"));
  // The line feeds on both sides demand the whole line, so extra text behind the address fails
  // too.
  EXPECT_NE(copyright.find("\nUpstream-Contact: " + maintainer + "\n"),
            std::string::npos)
      << copyright;
}

TEST_F(PackageTest, HoldsEachFileWithItsOwnerAndMode) {
  // Each line of `dpkg-deb -c`: mode, owner, size, date, time, path.
  std::vector<std::string> entries;
  for (const std::string& line :
       Lines(RunProcess({DPKG_DEB_PROGRAM, "-c", deb_}, "", root_).out)) {
    std::istringstream fields(line);
    std::string mode, owner, size, date, time, path;
    fields >> mode >> owner >> size >> date >> time >> path;
    if (mode[0] != 'd') entries.push_back(mode + " " + owner + " " + path);
  }
  const auto by_path = [](const std::string& a, const std::string& b) {
    return a.substr(a.rfind(' ')) < b.substr(b.rfind(' '));
  };
  std::sort(entries.begin(), entries.end(), by_path);
  const std::vector<std::string> expected = {
      "-rwxr-xr-x root/root ./usr/bin/varneth",
      "-rwxr-xr-x root/root ./usr/bin/varneth-accounts",
      "-rwxr-xr-x root/root ./usr/bin/varneth-classes",
      "-rwxr-xr-x root/root ./usr/bin/varneth-papers",
      "-rwxr-xr-x root/root ./usr/bin/varneth-web",
      "-rw-r--r-- root/root ./usr/lib/systemd/system/varneth-web.service",
      "-rwxr-xr-x root/root ./usr/libexec/varneth/varneth-papers-print",
      "-rw-r--r-- root/root ./usr/share/bash-completion/completions/varneth",
      "-rw-r--r-- root/root "
      "./usr/share/bash-completion/completions/varneth-accounts",
      "-rw-r--r-- root/root "
      "./usr/share/bash-completion/completions/varneth-papers",
      "-rw-r--r-- root/root ./usr/share/doc/varneth/LICENSE",
      "-rw-r--r-- root/root ./usr/share/doc/varneth/README.md",
      "-rw-r--r-- root/root ./usr/share/doc/varneth/changelog.Debian.gz",
      "-rw-r--r-- root/root ./usr/share/doc/varneth/copyright",
      "-rw-r--r-- root/root ./usr/share/lintian/overrides/varneth",
      "-rw-r--r-- root/root ./usr/share/man/man1/varneth-accounts.1.gz",
      "-rw-r--r-- root/root ./usr/share/man/man1/varneth-classes.1.gz",
      "-rw-r--r-- root/root ./usr/share/man/man1/varneth-papers.1.gz",
      "-rw-r--r-- root/root ./usr/share/man/man1/varneth-web.1.gz",
      "-rw-r--r-- root/root ./usr/share/man/man1/varneth.1.gz",
      "-rw-r--r-- root/root ./usr/share/varneth/web/static/marks.js",
      "-rw-r--r-- root/root ./usr/share/varneth/web/static/style.css",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/class.mustache",
      "-rw-r--r-- root/root "
      "./usr/share/varneth/web/templates/class_set.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/classes.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/compose.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/confirm.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/field.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/layout.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/login.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/marks.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/message.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/paper.mustache",
      "-rw-r--r-- root/root "
      "./usr/share/varneth/web/templates/paper_row.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/papers.mustache",
      "-rw-r--r-- root/root "
      "./usr/share/varneth/web/templates/password.mustache",
      "-rw-r--r-- root/root ./usr/share/varneth/web/templates/recipes.mustache",
      "-rw-r--r-- root/root "
      "./usr/share/varneth/web/templates/set_stats.mustache",
  };
  // And every built-in recipe of the source tree, in path order.
  std::vector<std::string> with_recipes = expected;
  for (const std::string& recipe : ListDirectory(VARNETH_RECIPES_SOURCE_DIR)) {
    with_recipes.push_back("-rw-r--r-- root/root ./usr/share/varneth/recipes/" +
                           recipe);
  }
  std::sort(with_recipes.begin(), with_recipes.end(), by_path);
  EXPECT_EQ(entries, with_recipes);
}

TEST_F(PackageTest, UnpackedProgramsTellTheirVersion) {
  for (const char* program : {"varneth", "varneth-accounts", "varneth-classes",
                              "varneth-papers", "varneth-web"}) {
    const ProcessResult result =
        RunProcess({Unpacked("/usr/bin/") + program, "--version"}, "", root_);
    EXPECT_EQ(result.exit_code, 0) << program;
    EXPECT_EQ(result.out, std::string(program) + " " + VARNETH_VERSION + "\n");
  }
}

// A teacher logs in with the unpacked varneth and saves a paper; the unpacked
// tools then read it back, answer it, print it, and see the account.
TEST_F(PackageTest, UnpackedProgramsLogInSaveAndReadAPaper) {
  // The programs run with this directory as their working directory, and accounts.conf, exams and
  // paper.pdf are all looked for in it.
  ScopedTempDir work(false);
  ASSERT_TRUE(WriteFile(work.path() + "/accounts.conf",
                        "张三1 primary " + FixtureHash("fixture-zs1") + "\n"));

  // The input is one line for each prompt, the login first. The 12 is the number of questions,
  // which the line counts of `list` and `answers` below depend on.
  const ProcessResult session =
      RunProcess({Unpacked("/usr/bin/varneth")},
                 "张三1 fixture-zs1\n12\n-1\nquit\n", work.path());
  EXPECT_EQ(session.exit_code, 0) << session.err;
  EXPECT_NE(session.out.find("登录成功！当前选择为小学出题\n"),
            std::string::npos)
      << session.out;
  EXPECT_NE(session.out.find("题目生成完成！已保存到文件。\n"),
            std::string::npos)
      << session.out;
  // Fatal, since the later steps read this paper. The directory has the account's name in Latin
  // letters.
  ASSERT_EQ(ListDirectory(work.path() + "/exams/zhangsan1").size(), 1u);

  const ProcessResult questions = RunProcess(
      {Unpacked("/usr/bin/varneth-papers"), "list", "张三1"}, "", work.path());
  EXPECT_EQ(questions.exit_code, 0) << questions.err;
  EXPECT_EQ(Lines(questions.out).size(), 12u) << questions.out;

  const ProcessResult answers =
      RunProcess({Unpacked("/usr/bin/varneth-papers"), "answers", "张三1"}, "",
                 work.path());
  EXPECT_EQ(answers.exit_code, 0) << answers.err;
  EXPECT_EQ(Lines(answers.out).size(), 12u) << answers.out;

  const ProcessResult print = RunProcess({Unpacked("/usr/bin/varneth-papers"),
                                          "print", "张三1", "-o", "paper.pdf"},
                                         "", work.path());
  EXPECT_EQ(print.exit_code, 0) << print.err;
  // rfind with position 0 can match only at the start, so this tests for the PDF signature as a
  // prefix.
  EXPECT_EQ(ReadFile(work.path() + "/paper.pdf").rfind("%PDF-", 0), 0u);

  // The unpacked tool finds its built-in recipes and composes from one.
  const ProcessResult recipes = RunProcess(
      {Unpacked("/usr/bin/varneth-papers"), "recipes"}, "", work.path());
  EXPECT_EQ(recipes.exit_code, 0) << recipes.err;
  EXPECT_EQ(Lines(recipes.out).size(),
            ListDirectory(VARNETH_RECIPES_SOURCE_DIR).size())
      << recipes.out;
  const ProcessResult composed =
      RunProcess({Unpacked("/usr/bin/varneth-papers"), "compose", "张三1",
                  "表内乘法", "--seed", "7"},
                 "", work.path());
  EXPECT_EQ(composed.exit_code, 0) << composed.err;
  // One paper came from the session and one from `compose`; a count of 2 shows that the second did
  // not replace the first.
  EXPECT_EQ(ListDirectory(work.path() + "/exams/zhangsan1").size(), 2u);

  const ProcessResult accounts = RunProcess(
      {Unpacked("/usr/bin/varneth-accounts"), "list"}, "", work.path());
  EXPECT_EQ(accounts.exit_code, 0) << accounts.err;
  EXPECT_NE(accounts.out.find("张三1"), std::string::npos) << accounts.out;
}

// As lintian reads them: groff must not warn, and NAME gives the whatis line.
TEST_F(PackageTest, ManPagesRenderWithoutWarnings) {
  const std::vector<std::pair<std::string, std::string>> pages = {
      {"varneth", "varneth - 为中小学数学老师生成试卷"},
      {"varneth-accounts", "varneth-accounts - 管理 Varneth 的账户设置"},
      {"varneth-classes", "varneth-classes - 管理 Varneth 的班级和学生名单"},
      {"varneth-papers", "varneth-papers - 读取老师已保存的 Varneth 试卷"},
      {"varneth-web", "varneth-web - Varneth 的网页端"},
  };
  for (const auto& [program, whatis] : pages) {
    for (const char* width : {"80", "120"}) {
      SCOPED_TRACE(program + " at width " + width);
      const ProcessResult result =
          RunProcess({MAN_PROGRAM, "--warnings", "-E", "UTF-8", "-l",
                      Unpacked("/usr/share/man/man1/" + program + ".1.gz")},
                     "", root_, {{"LC_ALL", "C.UTF-8"}, {"MANWIDTH", width}});
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_NE(result.out.find(whatis), std::string::npos) << result.out;
      EXPECT_NE(result.out.find("退出状态"), std::string::npos);
    }
  }
}

TEST_F(PackageTest, LintianFindsNoErrorsOrWarnings) {
  std::vector<std::string> problems;
  for (const std::string& line : Lines(lintian_.out)) {
    if (line.starts_with("E: ") || line.starts_with("W: ")) {
      problems.push_back(line);
    }
  }
  // Comparing with an empty list makes a failure name the offending lines.
  EXPECT_EQ(problems, std::vector<std::string>{})
      << lintian_.out << lintian_.err;
  // Also catches a lintian that could not run, which would leave the list of problems empty.
  EXPECT_EQ(lintian_.exit_code, 0) << lintian_.out << lintian_.err;
}

}  // namespace

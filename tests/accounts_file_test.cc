#include "accounts/accounts_file.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "os/env_wrapper.h"
#include "test_support.h"

namespace {

using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::RunUnprivileged;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// One well-formed hash for every fixture line; made once, at run time.
const std::string& Hash() {
  // A function-local static gives all callers the identical string. Tests compare serialised text
  // with expected text byte for byte, so a second hash of the same password with another salt
  // would break them.
  static const std::string kHash = testing_support::FixtureHash("fixture-pw");
  return kHash;
}

// Gives the form Serialise() writes, with single spaces between the fields, so the result fits
// both input and expected output. The newline is left to the caller.
std::string AccountLine(const std::string& name, const std::string& code) {
  return name + " " + code + " " + Hash();
}

// `line` counts from 1 and includes comment and blank lines. The wording is spelled out here
// instead of being taken from AccountsFile, so a change to the message shows up as a failing test.
std::string LineMessage(const std::string& path, int line,
                        const std::string& what) {
  return "账户设置文件 " + path + " 第 " + std::to_string(line) + " 行：" +
         what;
}

::testing::AssertionResult Parses(AccountsFile& file, const std::string& text) {
  // Carries the parser's own message into the assertion, so an unexpected refusal tells which line
  // and rule caused it.
  std::string error;
  if (file.Parse(text, &error)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << error;
}

// For checks in a child process: 0 when `error` is `expected`.
int ExitStatusFor(const std::string& error, const std::string& expected) {
  // A failed EXPECT in a forked child would not count in the parent's test, so the outcome travels
  // as an exit status and the text goes to stderr. Callers use 2 and 3 for their own failures,
  // which keeps 1 for a wrong message.
  if (error == expected) return 0;
  std::cerr << "got: " << error << "\n";
  return 1;
}

// The mask drops the file type bits: a regular file's 0100640 becomes 0640. A failed stat gives 0,
// which equals none of the modes the tests expect, so a missing file fails the comparison.
mode_t FileMode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// `name` becomes part of a test name, so it must be unique in the table and hold only letters,
// digits and underscores. `line` is the 1-based line the message must name, and `what` is the
// message text after that prefix.
struct InvalidCase {
  std::string name;
  std::string content;  // "HASH" stands for a well-formed hash
  int line;
  std::string what;
};

// GoogleTest finds this by argument-dependent lookup and uses it when it describes a parameter.
// Without it the struct would be dumped as raw bytes.
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

// Hash() with its "m=..,t=..,p=.." part replaced by `limits`: a hash that
// libsodium parses but that asks for other limits.
std::string HashWithLimits(const std::string& limits) {
  // Works on a copy, since Hash() returns a reference to the shared string.
  std::string hash = Hash();
  // The +1 steps over the leading '$', so the next search finds the one that ends the limits. In
  // "$argon2id$v=19$m=8,t=1,p=1$..." the match is at 14, `start` is 15 and the next '$' is at 26,
  // so 11 characters are replaced. Salt and digest stay, which keeps the string well-formed
  // although it no longer matches the password.
  const size_t start = hash.find("$m=") + 1;
  hash.replace(start, hash.find('$', start) - start, limits);
  return hash;
}

std::string Expand(std::string content) {
  // The search starts at the front again after each replacement. It therefore ends only if the
  // inserted hash does not contain the word HASH itself.
  for (size_t at; (at = content.find("HASH")) != std::string::npos;) {
    content.replace(at, 4, Hash());
  }
  return content;
}

// Several of these texts are prefixes that a case completes: kFields takes the number of fields
// found, such as "2 个", and those ending in a colon take a code point such as "U+FEFF". The others
// are whole messages.
const std::string kFields =
    "应有三个字段（用户名、难度代码、密码散列，以空格或制表符分隔），此行有 ";
const std::string kNotUtf8 = "用户名不是有效的 UTF-8 文本";
const std::string kSpaceOrControl = "用户名不能含有空白或控制字符";
const std::string kSlash = "用户名不能含有 / 或 \\";
const std::string kDots = "用户名不能是 . 或 ..";
const std::string kInvisible =
    "用户名不能含有不可见的字符（如零宽空格、方向控制符、字节顺序标记、"
    "变体选择符、填充符）：";
const std::string kBlank = "用户名不能含有显示为空白的字符（如盲文空白）：";
const std::string kNoGlyph = "用户名不能含有未分配或私用区的字符：";

// Encodes by hand, so the expected bytes do not depend on the code under test. U+2800 takes the
// three-byte branch: 0xE0 | 2, 0x80 | 0x20 and 0x80 | 0 give E2 A0 80. Surrogates and values above
// U+10FFFF are not checked for, so callers must not pass them; the tables below hold none.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Pads to at least four hexadecimal digits, so 0xAD gives "U+00AD" and 0xE0FFF gives "U+E0FFF".
// The longest name, "U+10FFFF", needs nine bytes with its terminator.
std::string CodePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

// Both ends belong to the range; a single character has `first` equal to `last`.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Unicode 15's default ignorable code points and format characters (Cf),
// range by range: none of them shows.
constexpr CodePointRange kInvisibleRanges[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
    {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},
    {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2065, 0x2065},
    {0x2066, 0x2069},   {0x206A, 0x206F},   {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFF8},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0000}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xE0100, 0xE01EF}, {0xE01F0, 0xE0FFF},
};

// Characters of a visible category that show as an empty cell.
constexpr char32_t kBlankLooking[] = {0x2800, 0x16FE4, 0x1D159};

// Code points without an agreed glyph: private use areas, noncharacters and
// an unassigned one, range by range.
constexpr CodePointRange kNoGlyphRanges[] = {
    {0xE000, 0xF8FF},     {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
    {0xFDD0, 0xFDEF},     {0xFFFE, 0xFFFF},   {0x0378, 0x0379},
    {0x10FFFE, 0x10FFFF},
};

// A case for each end of every range of characters the rule refuses.
std::vector<InvalidCase> InvisibleCharacterCases() {
  // Testing the two ends catches a bound that is off by one without a case for each of the
  // thousands of characters between them.
  std::vector<InvalidCase> cases;
  auto add = [&](char32_t c, const std::string& what) {
    // A test name cannot contain '+', so substr(2) drops "U+" and U+200B yields "Refused200B". The
    // character sits inside the name, after 张三 and before 1, because a byte order mark at the very
    // start of the file is accepted and dropped, not refused.
    cases.push_back({"Refused" + CodePointName(c).substr(2),
                     "张三" + Utf8(c) + "1 primary HASH\n", 1,
                     what + CodePointName(c)});
  };
  for (const CodePointRange& range : kInvisibleRanges) {
    add(range.first, kInvisible);
    // A one-character range would otherwise add the same case twice, and GoogleTest rejects
    // duplicate parameter names.
    if (range.last != range.first) add(range.last, kInvisible);
  }
  for (char32_t c : kBlankLooking) add(c, kBlank);
  // No such check is needed here while all the ranges in this table have two different ends. A
  // single-character entry would need the one used above.
  for (const CodePointRange& range : kNoGlyphRanges) {
    add(range.first, kNoGlyph);
    add(range.last, kNoGlyph);
  }
  return cases;
}
// The message quotes both limits of the refused hash: this prefix is followed by, for example,
// "262145,t=1" and then kReset. The memory ceiling of 262144 KiB is 256 MiB.
const std::string kCostly =
    "密码散列要求的计算量超出上限（内存 m 至多 262144 KiB，遍数 t 至多 4），"
    "此散列为 m=";
const std::string kReset = "，请用 varneth-accounts passwd 重设密码";
const std::string kCode =
    "难度代码应为 primary（小学）、junior（初中）或 senior（高中）";
const std::string kHashUnknown =
    "密码散列无法识别，应为 varneth-accounts 写入的 Argon2 散列";

std::vector<InvalidCase> InvalidCases() {
  std::vector<InvalidCase> cases = InvisibleCharacterCases();
  const std::vector<InvalidCase> others = {
      {"OneField", "张三1\n", 1, kFields + "1 个"},
      {"TwoFields", "张三1 primary\n", 1, kFields + "2 个"},
      {"FourFields", "张三1 primary HASH extra\n", 1, kFields + "4 个"},
      {"TrailingComment", "张三1 primary HASH # note\n", 1, kFields + "5 个"},
      {"LineCountsCommentsAndBlanks",
       "# header\n\n   \n张三1 primary HASH\n\t# indented\n李四1 junior\n", 6,
       kFields + "2 个"},
      {"LastLineWithoutNewline", "张三1 primary HASH\n李四1", 2,
       kFields + "1 个"},
      {"TruncatedUtf8", "\xE5\xBC primary HASH\n", 1, kNotUtf8},
      {"StrayContinuationByte", "a\x80 primary HASH\n", 1, kNotUtf8},
      {"OverlongSlash", "a\xC0\xAF primary HASH\n", 1, kNotUtf8},
      {"Surrogate", "a\xED\xA0\x80 primary HASH\n", 1, kNotUtf8},
      {"BeyondUnicode", "a\xF4\x90\x80\x80 primary HASH\n", 1, kNotUtf8},
      {"ControlByte", "a\x01z primary HASH\n", 1, kSpaceOrControl},
      {"Delete", "a\x7Fz primary HASH\n", 1, kSpaceOrControl},
      {"VerticalTab", "a\vz primary HASH\n", 1, kSpaceOrControl},
      {"NulByte", std::string("a\0z primary HASH\n", 17), 1, kSpaceOrControl},
      {"C1Control", "a\xC2\x85z primary HASH\n", 1, kSpaceOrControl},
      {"NoBreakSpace", "a\xC2\xA0z primary HASH\n", 1, kSpaceOrControl},
      {"IdeographicSpace", "张\xE3\x80\x80三 primary HASH\n", 1,
       kSpaceOrControl},
      {"ByteOrderMarkStartingALaterLine",
       "张三1 primary HASH\n\uFEFF李四1 junior HASH\n", 2,
       kInvisible + "U+FEFF"},
      {"LooksLikeAnEarlierName",
       "张三1 primary HASH\n# l for 1\n张三l junior HASH\n", 3,
       "用户名“张三l”与第 1 行的“张三1”字形相同或相近，容易混淆"},
      {"CyrillicLetterLooksLikeLatin",
       "admin senior HASH\n\u0430dmin senior HASH\n", 2,
       "用户名“\u0430dmin”与第 1 行的“admin”字形相同或相近，容易混淆"},
      {"FullwidthDigitLooksLikeItsAsciiForm",
       "张三1 primary HASH\n张三\uFF11 junior HASH\n", 2,
       "用户名“张三\uFF11”与第 1 行的“张三1”字形相同或相近，容易混淆"},
      {"FullwidthLettersLookLikeTheirAsciiForms",
       "teacher senior HASH\n\uFF54\uFF45\uFF41\uFF43\uFF48\uFF45\uFF52 "
       "senior HASH\n",
       2,
       "用户名“\uFF54\uFF45\uFF41\uFF43\uFF48\uFF45\uFF52”与第 1 行的"
       "“teacher”字形相同或相近，容易混淆"},
      {"SuperscriptDigitLooksLikeTheDigit",
       "李四2 junior HASH\n李四\u00B2 junior HASH\n", 2,
       "用户名“李四\u00B2”与第 1 行的“李四2”字形相同或相近，容易混淆"},
      {"CircledDigitLooksLikeTheDigit",
       "王五\u2460 senior HASH\n王五1 senior HASH\n", 2,
       "用户名“王五1”与第 1 行的“王五\u2460”字形相同或相近，容易混淆"},
      {"DecomposedAccentLooksLikePrecomposed",
       "Zhang\u00E9 primary HASH\nZhange\u0301 primary HASH\n", 2,
       "用户名“Zhange\u0301”与第 1 行的“Zhang\u00E9”字形相同或相近，"
       "容易混淆"},
      {"NameTooLongForADirectory", std::string(256, 'a') + " primary HASH\n", 1,
       "用户名太长：作为试卷目录名至多 255 字节，此名有 256 字节"},
      {"ChineseNameTooLongForADirectory",
       [] {
         std::string name;
         for (int i = 0; i < 86; ++i) name += "张";  // 258 bytes
         return name + " primary HASH\n";
       }(),
       1, "用户名太长：作为试卷目录名至多 255 字节，此名有 258 字节"},
      {"HashAsksForFourGibibytes",
       "张三1 primary " + HashWithLimits("m=4194304,t=2,p=1") + "\n", 1,
       kCostly + "4194304,t=2" + kReset},
      {"HashAsksForAThousandPasses",
       "张三1 primary " + HashWithLimits("m=65536,t=1000,p=1") + "\n", 1,
       kCostly + "65536,t=1000" + kReset},
      {"HashOneKibibyteOverTheCeiling",
       "张三1 primary " + HashWithLimits("m=262145,t=1,p=1") + "\n", 1,
       kCostly + "262145,t=1" + kReset},
      {"HashOnePassOverTheCeiling",
       "张三1 primary " + HashWithLimits("m=8,t=5,p=1") + "\n", 1,
       kCostly + "8,t=5" + kReset},
      {"PinyinNameBesideItsDefaultAccount",
       "张三1 primary HASH\n# note\nzhangsan1 junior HASH\n", 3,
       "用户名“zhangsan1”与第 1 行的“张三1”使用同一试卷目录 exams/zhangsan1"},
      {"DefaultAccountBesideItsPinyinName",
       "lisi2 junior HASH\n李四2 junior HASH\n", 2,
       "用户名“李四2”与第 1 行的“lisi2”使用同一试卷目录 exams/lisi2"},
      {"Slash", "zhang/san primary HASH\n", 1, kSlash},
      {"Backslash", "zhang\\san primary HASH\n", 1, kSlash},
      {"Dot", ". primary HASH\n", 1, kDots},
      {"DotDot", ".. primary HASH\n", 1, kDots},
      {"UnknownCode", "张三1 expert HASH\n", 1, kCode},
      {"CodeInUpperCase", "张三1 Primary HASH\n", 1, kCode},
      {"DifficultyNameInsteadOfCode", "张三1 小学 HASH\n", 1, kCode},
      {"HashNotArgon2", "张三1 primary nothash\n", 1, kHashUnknown},
      {"BcryptHash",
       "张三1 primary "
       "$2b$12$abcdefghijklmnopqrstuuABCDEFGHIJKLMNOPQRSTUVWXYZ01234\n",
       1, kHashUnknown},
      {"Argon2PrefixOnly", "张三1 primary $argon2id$\n", 1, kHashUnknown},
      {"Argon2BadParameters",
       "张三1 primary $argon2id$v=19$m=x,t=2,p=1$c2FsdHNhbHQ$aGFzaA\n", 1,
       kHashUnknown},
      {"TooLong",
       "张三1 primary $argon2id$v=19$m=65536,t=2,p=1$" + std::string(200, 'A') +
           "\n",
       1, kHashUnknown},
      {"DuplicateName",
       "# header\n张三1 primary HASH\n李四1 junior HASH\n张三1 senior HASH\n",
       4, "用户名“张三1”重复：第 2 行已有此用户"},
  };
  cases.insert(cases.end(), others.begin(), others.end());
  return cases;
}

// Adds nothing to the base class: each case makes its own directory and AccountsFile, so no case
// can affect another.
class InvalidLineTest : public ::testing::TestWithParam<InvalidCase> {};

// Every kind of invalid line refuses the whole file with one message that
// names the file and the line, and leaves the held content as it was.
TEST_P(InvalidLineTest, RefusesFileNamingFileAndLine) {
  ScopedTempDir dir;
  const InvalidCase& c = GetParam();
  const std::string path = dir.path() + "/accounts.conf";
  ASSERT_TRUE(WriteFile(path, Expand(c.content)));

  AccountsFile file(path);
  // Gives the object content of its own before the refused Load(). If Load() cleared or partly
  // filled the object before failing, the last check would see something other than this single
  // line.
  ASSERT_TRUE(Parses(file, AccountLine("王五1", "senior") + "\n"));
  std::string error;
  EXPECT_FALSE(file.Load(&error));
  EXPECT_EQ(error, LineMessage(path, c.line, c.what));
  EXPECT_EQ(file.Serialise(), AccountLine("王五1", "senior") + "\n");
}

// The lambda turns the case name into the test's suffix, so a failure reads .../NulByte instead of
// a bare index and can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Kinds, InvalidLineTest,
                         ::testing::ValuesIn(InvalidCases()),
                         [](const ::testing::TestParamInfo<InvalidCase>& info) {
                           return info.param.name;
                         });

// Every read ends once `total` bytes have been read in all: a stand-in for
// the end of an endless file, so that a reader that would take all of it
// stops before it takes the machine's memory.
class ReadsEndAfter : public EnvWrapper {
 public:
  explicit ReadsEndAfter(std::size_t total)
      : EnvWrapper(Env::Default()), left_(total) {}

  bool Read(int fd, char* buffer, std::size_t size, std::size_t* got,
            Error* error) override {
    if (!target()->Read(fd, buffer, std::min(size, left_), got, error)) {
      return false;
    }
    left_ -= *got;
    return true;
  }

 private:
  std::size_t left_;
};

// A file larger than a setting can be (a huge sparse one, or an endless
// one such as /proc/self/pagemap that claims to be empty) is refused with
// one message, without reading more of it than a setting may hold.
TEST(AccountsFileTest, RefusesAFileLargerThanASettingCanBe) {
  constexpr std::uintmax_t kMax = std::uintmax_t{64} << 20;
  ScopedTempDir dir;
  const std::string too_large =
      "文件超过 64 MiB，不是账户设置（也许名字指向了别的文件）";
  struct Case {
    std::string name;
    std::uintmax_t sparse_size;  // 0: a link to /proc/self/pagemap
    std::string what;  // after "无法读取账户设置文件 <path>："
  };
  const Case cases[] = {
      {"one-byte-over.conf", kMax + 1, too_large},
      {"gibibyte.conf", std::uintmax_t{1} << 30, too_large},
      {"endless.conf", 0, too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/" + c.name;
    if (c.sparse_size == 0) {
      ASSERT_EQ(::symlink("/proc/self/pagemap", path.c_str()), 0);
    } else {
      ASSERT_TRUE(WriteFile(path, ""));
      std::filesystem::resize_file(path, c.sparse_size);
    }
    ReadsEndAfter env(2 * kMax);
    AccountsFile file(path, &env);
    ASSERT_TRUE(Parses(file, AccountLine("王五1", "senior") + "\n"));
    std::string error;
    EXPECT_FALSE(file.Load(&error));
    EXPECT_EQ(error, "无法读取账户设置文件 " + path + "：" + c.what);
    EXPECT_EQ(file.Serialise(), AccountLine("王五1", "senior") + "\n");
  }
  // A file of exactly the largest size is read; its content decides.
  const std::string largest = dir.path() + "/largest.conf";
  std::string content = AccountLine("王五1", "senior") + "\n";
  content += std::string(kMax - content.size() - 1, '#') + "\n";
  ASSERT_TRUE(WriteFile(largest, content));
  AccountsFile file(largest);
  std::string error;
  EXPECT_TRUE(file.Load(&error)) << error;
  EXPECT_EQ(file.accounts_count(), 1u);
}

// Blank and comment lines take no more memory than their text: a setting
// of the largest size that is all blank lines but one account loads in an
// address space that a table entry per line would overflow many times over.
TEST(AccountsFileTest, ASettingOfBlankLinesTakesNoMoreMemoryThanItsText) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory takes no bounded "
                    "address space";
  }
  ScopedTempDir dir;
  const std::string path = dir.path() + "/blank.conf";
  const std::string account = AccountLine("王五1", "senior") + "\n";
  std::string content = "# top\n" + account;
  content += std::string((std::size_t{64} << 20) - content.size() - 6, '\n');
  content += "# end";
  ASSERT_TRUE(WriteFile(path, content));
  const std::size_t size = content.size();
  std::string().swap(content);
  const int status =
      testing_support::RunWithBoundedAddressSpace(std::size_t{512} << 20, [&] {
        AccountsFile file(path);
        std::string error;
        if (!file.Load(&error)) return 1;
        if (file.accounts_count() != 1) return 2;
        const std::string saved = file.Serialise();
        const bool same = saved.size() == size + 1 &&
                          saved.starts_with("# top\n" + account) &&
                          saved.ends_with("\n\n# end\n");
        return same ? 0 : 3;
      });
  EXPECT_EQ(status, 0);
}

TEST(AccountsFileTest, LoadsCommentsBlankLinesAndSeparatorsInFileOrder) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  // Mixes the variations the reader accepts: a byte order mark, an indented comment, a line of
  // blanks, tabs and repeated spaces between fields, a CRLF ending and a last line without a
  // newline. They disappear from account lines when written back, so "\t李四2\t\tjunior  HASH  "
  // comes out as "李四2 junior HASH".
  const std::string content = Expand(
      "\xEF\xBB\xBF# Varneth accounts\n"
      "\n"
      "张三1 primary HASH\n"
      "   # indented comment\n"
      "  \t  \n"
      "\t李四2\t\tjunior  HASH  \n"
      "王五3 senior HASH\r\n"
      "Zhang.San primary HASH");
  ASSERT_TRUE(WriteFile(path, content));

  AccountsFile file(path);
  // Starts with a marker text, so the comparison after Load() shows that success leaves *error as
  // it was.
  std::string error = "untouched";
  ASSERT_TRUE(file.Load(&error)) << error;
  EXPECT_EQ(error, "untouched");
  EXPECT_TRUE(file.CheckHasAccounts(&error));
  const std::vector<AccountsFile::Account> expected = {
      {"张三1", "primary", Hash()},
      {"李四2", "junior", Hash()},
      {"王五3", "senior", Hash()},
      {"Zhang.San", "primary", Hash()},
  };
  EXPECT_EQ(file.accounts(), expected);
  // Comment and blank lines come back verbatim, accounts in one form.
  EXPECT_EQ(file.Serialise(), Expand("# Varneth accounts\n"
                                     "\n"
                                     "张三1 primary HASH\n"
                                     "   # indented comment\n"
                                     "  \t  \n"
                                     "李四2 junior HASH\n"
                                     "王五3 senior HASH\n"
                                     "Zhang.San primary HASH\n"));
}

TEST(AccountsFileTest, AcceptsArgon2iHashes) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  char argon2i[crypto_pwhash_STRBYTES];
  // The hash is asked for by its variant, since libsodium's general crypto_pwhash_str makes
  // Argon2id. The 2 is the password's length, and the minimum limits keep the call quick. The
  // result is NUL-terminated within the buffer, so it can be appended as a C string below.
  ASSERT_EQ(crypto_pwhash_argon2i_str(argon2i, "pw", 2,
                                      crypto_pwhash_argon2i_OPSLIMIT_MIN,
                                      crypto_pwhash_argon2i_MEMLIMIT_MIN),
            0);
  ASSERT_TRUE(WriteFile(path, std::string("张三1 primary ") + argon2i + "\n"));
  AccountsFile file(path);
  std::string error;
  EXPECT_TRUE(file.Load(&error)) << error;
}

// The limits at the ceilings, and names up to a directory entry's length,
// still load; so do pinyin names whose default account is absent.
TEST(AccountsFileTest, AcceptsWhatStaysWithinTheLimits) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  // The first line has both limits exactly at their ceilings, and the second has a name of exactly
  // 255 bytes. zhangsan2 and 张三3 are near misses for the directory rule: the first would clash
  // with 张三2 and the second with zhangsan3, and neither is in the setting.
  ASSERT_TRUE(WriteFile(
      path, "张三1 primary " + HashWithLimits("m=262144,t=4,p=1") + "\n" +
                std::string(255, 'a') + " junior " + Hash() + "\n" +
                "zhangsan2 senior " + Hash() + "\n" + "张三3 primary " +
                Hash() + "\n" + "Zhang\u00E9 primary " + Hash() + "\n"));
  AccountsFile file(path);
  std::string error;
  ASSERT_TRUE(file.Load(&error)) << error;
  EXPECT_EQ(file.accounts().size(), 5u);
}

TEST(AccountsFileTest, FindsTheAccountSharingATeacherDirectory) {
  // The path is never opened, because Parse() takes its text from the argument.
  AccountsFile file("unused.conf");
  ASSERT_TRUE(
      Parses(file, Expand("张三1 primary HASH\nwangwu1 senior HASH\n")));
  // The lookup works in both directions: a pinyin name finds the held Chinese account, and 王五1
  // finds the held wangwu1. ASSERT_NE stops the test before the next line would dereference a null
  // pointer.
  ASSERT_NE(file.FindSameDirectory("zhangsan1"), nullptr);
  EXPECT_EQ(file.FindSameDirectory("zhangsan1")->username, "张三1");
  ASSERT_NE(file.FindSameDirectory("王五1"), nullptr);
  EXPECT_EQ(file.FindSameDirectory("王五1")->username, "wangwu1");
  // 张三1 is held itself, but an account of the same name does not count as sharing a directory. The
  // two names after it share one with nobody held: 张三2 is not in the setting, and 赵六 matches
  // neither account.
  EXPECT_EQ(file.FindSameDirectory("张三1"), nullptr);
  EXPECT_EQ(file.FindSameDirectory("zhangsan2"), nullptr);
  EXPECT_EQ(file.FindSameDirectory("赵六"), nullptr);
}

// A missing file gets its own message with the command to run, unlike the general read failures
// tested further down.
TEST(AccountsFileTest, MissingFileNamesTheCommandThatCreatesIt) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/nothing-here.conf";
  AccountsFile file(path);
  std::string error;
  EXPECT_FALSE(file.Load(&error));
  EXPECT_EQ(error, "找不到账户设置文件 " + path +
                       "；请先运行 varneth-accounts init "
                       "创建它（会显示各账户的初始密码）");
}

TEST(AccountsFileTest, SettingWithoutAccountsLoadsButIsReportedEmpty) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  // Having no accounts is not a parse error. Load() accepts such a file, and a caller that needs
  // someone to be able to log in must ask CheckHasAccounts() as well.
  ASSERT_TRUE(WriteFile(path, "# nobody yet\n\n"));
  AccountsFile file(path);
  std::string error;
  ASSERT_TRUE(file.Load(&error)) << error;
  EXPECT_FALSE(file.CheckHasAccounts(&error));
  EXPECT_EQ(error, "账户设置文件 " + path +
                       " 中没有任何账户，无人能够登录；请用 varneth-accounts "
                       "add 用户名 难度代码 添加账户");
}

TEST(AccountsFileTest, ReportsWhatCannotBeRead) {
  ScopedTempDir dir;
  const std::string fifo = dir.path() + "/fifo.conf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {dir.path(), "这是一个目录，不是文件"},
      {fifo, "这不是普通文件"},  // and no hang waiting for a writer
      {dir.path() + "/accounts.conf/x", "Not a directory"},
  };
  // The third case needs this regular file in place when Load() runs. Using it as a directory
  // fails with ENOTDIR, whose system text is "Not a directory"; without the file, the path would
  // simply not exist and another message would apply.
  ASSERT_TRUE(WriteFile(dir.path() + "/accounts.conf", ""));
  for (const Case& c : cases) {
    AccountsFile file(c.path);
    std::string error;
    EXPECT_FALSE(file.Load(&error));
    EXPECT_EQ(error, "无法读取账户设置文件 " + c.path + "：" + c.reason);
  }
}

TEST(AccountsFileTest, UnreadableFileGetsAClearMessage) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  ASSERT_TRUE(WriteFile(path, AccountLine("张三1", "primary") + "\n"));
  // Takes away all permissions, the owner's included. Root can read such a file regardless, which
  // is why Load() runs in an unprivileged child below.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Lets other users pass through the directory, so the failure comes from the mode of the file
  // and not from the path leading to it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string expected =
      "无法读取账户设置文件 " + path + "：没有访问权限";
  EXPECT_EQ(RunUnprivileged([&] {
              AccountsFile file(path);
              std::string error;
              // Status 2 means that Load() unexpectedly succeeded, and 1 from ExitStatusFor()
              // means the wrong message.
              if (file.Load(&error)) return 2;
              return ExitStatusFor(error, expected);
            }),
            0);
}

TEST(AccountsFileTest, DefaultPathFollowsTheEnvironment) {
  // The final argument 1 overwrites a value inherited from the shell that runs the tests.
  ASSERT_EQ(setenv("VARNETH_ACCOUNTS", "/somewhere/else.conf", 1), 0);
  EXPECT_EQ(AccountsFile::DefaultPath(), "/somewhere/else.conf");
  ASSERT_EQ(setenv("VARNETH_ACCOUNTS", "", 1), 0);
  EXPECT_EQ(AccountsFile::DefaultPath(), "accounts.conf");
  // The environment belongs to the whole process, so this also keeps the variable from reaching
  // tests that run later.
  ASSERT_EQ(unsetenv("VARNETH_ACCOUNTS"), 0);
  EXPECT_EQ(AccountsFile::DefaultPath(), "accounts.conf");
}

TEST(AccountsFileTest, EditsKeepOrderAndRefuseWhatCannotApply) {
  AccountsFile file("unused.conf");
  // The steps build on each other. B is refused as a duplicate, C goes to the end, and A must be
  // gone before the calls that expect not to find it. What remains is the comment, then B with its
  // new hash, then C.
  ASSERT_TRUE(Parses(file, Expand("# top\nA primary HASH\nB junior HASH\n")));
  EXPECT_FALSE(file.Add({"B", "senior", Hash()}));
  // "C-hash" is no Argon2 string, yet Add() takes it, as SetPasswordHash() takes "B-hash" below.
  // The hash format is checked when text is parsed, not when an account is edited.
  EXPECT_TRUE(file.Add({"C", "senior", "C-hash"}));
  EXPECT_FALSE(file.Remove("D"));
  EXPECT_TRUE(file.Remove("A"));
  EXPECT_FALSE(file.SetPasswordHash("A", "new"));
  EXPECT_TRUE(file.SetPasswordHash("B", "B-hash"));
  ASSERT_NE(file.Find("C"), nullptr);
  EXPECT_EQ(file.Find("C")->difficulty, "senior");
  EXPECT_EQ(file.Find("A"), nullptr);
  EXPECT_EQ(file.Serialise(), "# top\nB junior B-hash\nC senior C-hash\n");
}

TEST(AccountsFileTest, SaveReplacesTheSettingKeepingItsModeAndNoLeftovers) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  ASSERT_TRUE(WriteFile(path, "old content\n"));
  // 0640 differs from the 0600 that a new file gets, so the later check can tell a kept mode from
  // the default one.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  AccountsFile file(path);
  const std::string content = Expand("# kept\nA primary HASH\n");
  // Only Parse() fills the object and the old file is never loaded, so Save() must replace the
  // text on disk, not add to it.
  ASSERT_TRUE(Parses(file, content));

  std::string error;
  ASSERT_TRUE(file.Save(true, &error)) << error;
  EXPECT_EQ(ReadFile(path), content);
  EXPECT_EQ(FileMode(path), 0640u);
  // A directory listing with this single entry shows that no temporary file is left behind.
  EXPECT_EQ(ListDirectory(dir.path()),
            std::vector<std::string>{"accounts.conf"});
}

TEST(AccountsFileTest, SaveWithoutReplaceLeavesAnExistingSettingAlone) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  ASSERT_TRUE(WriteFile(path, "precious\n"));
  AccountsFile file(path);
  // The held content is valid, so the refusal can only come from the file already being there.
  ASSERT_TRUE(Parses(file, Expand("A primary HASH\n")));
  std::string error;
  EXPECT_FALSE(file.Save(false, &error));
  EXPECT_EQ(error, "账户设置文件 " + path + " 已存在，未作改动");
  EXPECT_EQ(ReadFile(path), "precious\n");
  EXPECT_EQ(ListDirectory(dir.path()),
            std::vector<std::string>{"accounts.conf"});

  // The same call succeeds where no file exists. The new file gets mode 0600, readable by its
  // owner alone, since there is no earlier mode to keep.
  const std::string fresh = dir.path() + "/fresh.conf";
  AccountsFile new_file(fresh);
  ASSERT_TRUE(Parses(new_file, Expand("A primary HASH\n")));
  ASSERT_TRUE(new_file.Save(false, &error)) << error;
  EXPECT_EQ(ReadFile(fresh), Expand("A primary HASH\n"));
  EXPECT_EQ(FileMode(fresh), 0600u);
}

TEST(AccountsFileTest, FailedSaveKeepsTheOldSetting) {
  ScopedTempDir dir;
  const std::string locked = dir.path() + "/locked";
  const std::string path = locked + "/accounts.conf";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(path, "old content\n"));
  // Without write permission on the directory no temporary file can be created in it, so Save()
  // fails before it touches the old setting. The mode has to change after the file is written, or
  // the fixture itself could not create it.
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string expected =
      "无法在 " + locked + " 中创建临时文件：没有访问权限";
  EXPECT_EQ(RunUnprivileged([&] {
              AccountsFile file(path);
              std::string error;
              // Status 2 marks a failed Parse() and 3 a Save() that succeeded, so the number tells
              // which step went wrong.
              if (!file.Parse(Expand("A primary HASH\n"), &error)) return 2;
              if (file.Save(true, &error)) return 3;
              return ExitStatusFor(error, expected);
            }),
            0);
  EXPECT_EQ(ReadFile(path), "old content\n");
  EXPECT_EQ(ListDirectory(locked), std::vector<std::string>{"accounts.conf"});
}

TEST(AccountsFileTest, UsernameRulesMatchTheLoader) {
  std::string reason;
  // "..." is allowed because the rule on dots covers just "." and "..", the names a file system
  // reserves.
  for (const char* good : {"张三1", "a", "Zhang.San", "...", "王五_3"}) {
    EXPECT_TRUE(AccountsFile::IsValidUsername(good, &reason)) << good;
  }
  EXPECT_FALSE(AccountsFile::IsValidUsername("", &reason));
  EXPECT_EQ(reason, "用户名不能为空");
  // A file cannot lead to this case: there the space would split the name into two fields. Checked
  // directly, the name reaches the character rule.
  EXPECT_FALSE(AccountsFile::IsValidUsername("a b", &reason));
  EXPECT_EQ(reason, kSpaceOrControl);
}

// The characters just outside the refused ranges show as themselves and
// stay allowed, so the rule refuses no more than it says.
TEST(AccountsFileTest, VisibleNeighboursOfRefusedCharactersAreAllowed) {
  // These are the nearest visible characters on either side of a refused range, such as U+00AC and
  // U+00AE around U+00AD. Some lie a step further out: U+202F, after the range ending at U+202E,
  // is itself a space, so U+2030 stands in the list.
  const char32_t visible[] = {
      0x00AC,  0x00AE,  0x034E,  0x0350,  0x115E,  0x1161, 0x17B3, 0x17B6,
      0x2027,  0x2030,  0x205E,  0x2070,  0x27FF,  0x2801, 0x3163, 0x3165,
      0xF900,  0xFDCF,  0xFDF0,  0xFDFD,  0xFE10,  0xFF9F, 0xFFA1, 0xFFFC,
      0x1D158, 0x1D15A, 0x1D172, 0x1D17B, 0x16FE3, 0x0377, 0x037A,
  };
  for (char32_t c : visible) {
    std::string reason;
    EXPECT_TRUE(AccountsFile::IsValidUsername("张三" + Utf8(c), &reason))
        << CodePointName(c) << ": " << reason;
  }
}

// The nine default accounts and names that differ in more than looks load
// side by side: 张三1 and 张三2 differ in a digit, Teacher and teacher in case.
TEST(AccountsFileTest, NamesThatOnlyResembleEachOtherLoadTogether) {
  std::string setting;
  for (const char* name :
       {"张三1", "张三2", "张三3", "李四1", "李四2", "李四3", "王五1", "王五2",
        "王五3", "Teacher", "teacher", "zhangsan4", "zhangsan5", "rn", "m1",
        // Compatibility forms fold to what differs from the names above.
        "张三\u2474", "\uFF34eacher2"}) {
    setting += AccountLine(name, "junior") + "\n";
  }
  AccountsFile file("unused.conf");
  ASSERT_TRUE(Parses(file, setting));
  EXPECT_EQ(file.accounts_count(), 17u);
}

// A new account must not look like a held one: Add refuses it as the loader
// would, and FindConfusable names the account it resembles.
TEST(AccountsFileTest, AddRefusesALookAlikeAndFindConfusableNamesIt) {
  AccountsFile file("unused.conf");
  ASSERT_TRUE(
      Parses(file, Expand("zhangsan1 primary HASH\nmary junior HASH\n")));
  struct Case {
    std::string name;
    std::string resembles;  // empty: none
  };
  const std::vector<Case> cases = {
      {"zhangsanl", "zhangsan1"},
      {"zhangsan1", "zhangsan1"},
      {"rnary", "mary"},
      {"m\u0430ry", "mary"},
      {"zhangsan2", ""},
      {"Mary", ""},
      {"zhangsan\uFF11", "zhangsan1"},
      {"\uFF4D\uFF41\uFF52\uFF59", "mary"},
      {"zhangsan\uFF13", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AccountsFile::Account* other = file.FindConfusable(c.name);
    EXPECT_EQ(other != nullptr ? other->username : "", c.resembles);
    EXPECT_EQ(file.Add({c.name, "senior", Hash()}), c.resembles.empty());
  }
  EXPECT_EQ(file.accounts_count(), 5u);
  // What was added can be read back.
  std::string error;
  AccountsFile reread("unused.conf");
  EXPECT_TRUE(reread.Parse(file.Serialise(), &error)) << error;
  // The default account 张三1 shares zhangsan1's directory: refused too.
  EXPECT_FALSE(file.Add({"张三1", "primary", Hash()}));
  // Removing an account frees its look-alikes.
  ASSERT_TRUE(file.Remove("mary"));
  EXPECT_EQ(file.FindConfusable("rnary"), nullptr);
  EXPECT_TRUE(file.Add({"rnary", "junior", Hash()}));
}

}  // namespace

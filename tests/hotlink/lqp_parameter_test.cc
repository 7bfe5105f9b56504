// SPDX-License-Identifier: MIT
#include "hotlink/lqp_parameter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/test_env.h"
#include "support/temp_dir.h"

namespace quarvik::hotlink {
namespace {

using platform::Operation;
using platform::TestEnv;
using testing::TempDir;

// Runs ReadLQPParameter on small files in a temporary folder and checks what a caller can see: the
// result, the value left in the caller's string and the messages the TestEnv recorded. Two tables
// drive most of it, one of readable files and one of injected faults, and a row can preset the
// string to show that it was left alone. The other tests cover a file that is absent, hidden,
// unusable by name or rewritten between two reads.
struct ReadCase {
  const char* name;
  std::string file;  // bytes, Windows-1252
  const char* key;
  std::string initial;
  std::string expected;  // UTF-8
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// The rows pin the matching rule: the key directly followed by an equals sign may stand anywhere
// in a line, the value is all that follows its first occurrence, upper-cased, and the last
// matching line wins. In MatchInsideAnotherValueOverrides the key DB is found inside MYDB=2 on the
// second line, so the value ends as 2 and the closing quote, not JUPITER.
std::vector<ReadCase> ReadCases() {
  const std::string long_value(1500, 'k');
  // Each letter is one byte in the file and two in the UTF-8 result, so the expected 1000
  // characters take 2000 bytes; a cut counted in bytes would keep only 500 letters.
  const std::string long_national(1500, '\xF8');  // ø in the code page
  std::string thousand_national;
  for (int i = 0; i < 1000; ++i) thousand_national += "\xC3\x98";  // Ø
  return {
      {"KeyAbsentKeepsEmpty", "FormPage=\"198\"\r\n", "DB", "", ""},
      {"KeyAbsentKeepsCallerValue", "FormPage=\"198\"\r\n", "DB", "old", "old"},
      {"LaterLineWins", "DB=\"one\"\r\nDB=\"two\"\r\n", "DB", "", "\"TWO\""},
      {"EmptyValueOverridesEarlier", "FormPage=\"198\"\r\nFormPage=\r\n",
       "FormPage", "", ""},
      {"MatchIsNotAnchored", "XDB=\"x\"\r\n", "DB", "", "\"X\""},
      {"MatchInsideAnotherValueOverrides",
       "DB=\"jupiter\"\r\nSQLDetail=\"A=1 AND MYDB=2\"\r\n", "DB", "", "2\""},
      {"FirstOccurrenceInLine", "DB=a DB=b\r\n", "DB", "", "A DB=B"},
      {"KeyCaseMatters", "formpage=\"198\"\r\n", "FormPage", "keep", "keep"},
      {"BlankBeforeEqualsIsNoKey", "FormPage =\"198\"\r\n", "FormPage", "", ""},
      {"BlanksBelongToValue", "FormPage= \"198\" \r\n", "FormPage", "",
       " \"198\" "},
      {"UpperCasedQuotesAndDigitsKept",
       "SQLDetail=\"boreholeno='&boreholeno' and n=12\"\r\n", "SQLDetail", "",
       "\"BOREHOLENO='&BOREHOLENO' AND N=12\""},
      {"NationalLettersUpperCased", "DB=\"\xE6r\xF8 \xE5\"\r\n", "DB", "",
       "\"\xC3\x86R\xC3\x98 \xC3\x85\""},
      {"CutToThousand", "SQLDetail=" + long_value + "\r\n", "SQLDetail", "",
       std::string(1000, 'K')},
      {"CutCountsCharacters", "DB=" + long_national, "DB", "",
       thousand_national},
      {"BareLineFeedsAreOneLine", "SQLDetail=a\nDB=b\nFormPage=c\n",
       "SQLDetail", "", "A\nDB=B\nFORMPAGE=C\n"},
      {"BareLineFeedsLaterKey", "SQLDetail=a\nDB=b\nFormPage=c\n", "DB", "",
       "B\nFORMPAGE=C\n"},
      {"LoneCarriageReturnEndsLine", "DB=a\rDB=b\rFormPage=c", "DB", "", "B"},
      {"LastLineWithoutEnd", "FormPage=1\r\nDB=\"x\"", "DB", "", "\"X\""},
      {"EmptyFile", "", "DB", "old", "old"},
  };
}

class ReadLQPParameterCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadLQPParameterCases, ReadsValue) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.WriteFile("Borings.lqp", c.file);
  TestEnv env;
  std::string value = c.initial;
  // True does not mean that the key was found: the rows with an absent key expect it too, with the
  // initial value kept and no message.
  EXPECT_TRUE(ReadLQPParameter(env, path, c.key, &value));
  EXPECT_EQ(value, c.expected);
  EXPECT_TRUE(env.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, ReadLQPParameterCases,
                         ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // and free of blanks and punctuation.
                           return std::string(info.param.name);
                         });

TEST(ReadLQPParameter, MissingFileShowsMessageAndKeepsValue) {
  TempDir dir;
  TestEnv env;
  const std::string path = dir.Sub("Nowhere.lqp");
  std::string value = "kept";
  EXPECT_FALSE(ReadLQPParameter(env, path, "DB", &value));
  EXPECT_EQ(value, "kept");
  ASSERT_EQ(env.messages().size(), 1u);
  EXPECT_EQ(env.messages()[0], "LQP fil findes ikke: " + path);
  // Existence is settled first, so no reader is asked for.
  EXPECT_EQ(env.calls(Operation::kNewLineReader), 0);
}

TEST(ReadLQPParameter, HiddenFileCountsAsMissing) {
  TempDir dir;
  TestEnv env;
  // The leading dot makes the file hidden. Its DB line would otherwise give a quoted X, so the
  // empty value shows that it was not used.
  const std::string path = dir.WriteFile(".Borings.lqp", "DB=\"x\"\r\n");
  std::string value;
  EXPECT_FALSE(ReadLQPParameter(env, path, "DB", &value));
  EXPECT_EQ(value, "");
  ASSERT_EQ(env.messages().size(), 1u);
  EXPECT_EQ(env.messages()[0], "LQP fil findes ikke: " + path);
}

// A fault while the file is opened or read: false, one message with the
// error's description, and the value as far as it had got.
struct FaultCase {
  const char* name;
  Operation operation;
  int32_t number;
  int nth;  // which call of the operation fails
  std::string initial;
  std::string expected;
  const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class ReadLQPParameterFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReadLQPParameterFaults, ShowDescriptionAndReturnFalse) {
  const FaultCase& c = GetParam();
  TempDir dir;
  // With three matching lines, a fault in the second read leaves the first line's value: the
  // string is updated as the lines go by and is not rolled back. A fault in opening comes before
  // any line and leaves the caller's text.
  const std::string path = dir.WriteFile(
      "Borings.lqp", "DB=\"one\"\r\nDB=\"two\"\r\nDB=\"three\"\r\n");
  TestEnv env;
  env.FailOn(c.operation, c.number, c.nth);
  std::string value = c.initial;
  EXPECT_FALSE(ReadLQPParameter(env, path, "DB", &value));
  EXPECT_EQ(value, c.expected);
  ASSERT_EQ(env.messages().size(), 1u);
  EXPECT_EQ(env.messages()[0], c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadLQPParameterFaults,
    ::testing::Values(
        FaultCase{"ReadErrorKeepsEarlierValue", Operation::kReadLine,
                  platform::kDeviceIoError, 2, "", "\"ONE\"",
                  "Fejl i ReadLQPParameter\r\nDevice I/O error"},
        FaultCase{"OpenErrorKeepsCallerValue", Operation::kNewLineReader,
                  platform::kPermissionDenied, 1, "kept", "kept",
                  "Fejl i ReadLQPParameter\r\nPermission denied"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      return std::string(info.param.name);
    });

// The length 12 is passed because a string built from the bare literal would end at the NUL byte
// and name a file that is merely missing, which gives the other message.
TEST(ReadLQPParameter, ExistenceTestErrorShowsDescription) {
  TestEnv env;
  std::string value;
  // An embedded NUL byte is a path the file system rejects.
  EXPECT_FALSE(
      ReadLQPParameter(env, std::string("bad\0name.lqp", 12), "DB", &value));
  ASSERT_EQ(env.messages().size(), 1u);
  EXPECT_EQ(env.messages()[0],
            "Fejl i ReadLQPParameter\r\nBad file name or number");
}

TEST(ReadLQPParameter, EveryCallReadsTheFileAnew) {
  TempDir dir;
  const std::string path = dir.WriteFile("Borings.lqp", "DB=\"one\"\r\n");
  TestEnv env;
  std::string value;
  ASSERT_TRUE(ReadLQPParameter(env, path, "DB", &value));
  EXPECT_EQ(value, "\"ONE\"");
  dir.WriteFile("Borings.lqp", "DB=\"two\"\r\n");
  ASSERT_TRUE(ReadLQPParameter(env, path, "DB", &value));
  EXPECT_EQ(value, "\"TWO\"");
  // Two calls opened two readers, so nothing is cached and an edited file counts from the next
  // call.
  EXPECT_EQ(env.calls(Operation::kNewLineReader), 2);
}

}  // namespace
}  // namespace quarvik::hotlink

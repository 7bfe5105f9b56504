// SPDX-License-Identifier: MIT
// The one parameter-file parser: all keys read at once give what the
// hotlink's one-key reads give, and the cut, bare-LF and UTF-8 findings the
// press warns of and the map check reports come from the same reading.
#include "hotlink/parameter_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quarvik::hotlink {
namespace {

// Hands out the given lines, as a file's line reader would.
class LinesReader : public platform::LineReader {
 public:
  explicit LinesReader(std::vector<std::string> lines)
      : lines_(std::move(lines)) {}
  bool ReadLine(std::string* line) override {
    if (next_ == lines_.size()) return false;
    *line = lines_[next_++];
    return true;
  }
  void Close() override {}

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

TEST(ParameterFile, AllKeysAtOnceEqualEachKeyAlone) {
  const std::vector<std::string> lines = {
      "SQLDetail=\"id='&ID'\"",      "DB=\"one\"",
      "FormPage=\"198\" DB=\"two\"", "junk",
      "FormRelation=\"r\"",          "MYDB=\"three\""};
  LinesReader all(lines);
  ParameterFileContents together;
  ReadParameters(all, kHotlinkKeys, &together);
  for (std::string_view key : kHotlinkKeys) {
    LinesReader one(lines);
    const std::string_view keys[] = {key};
    ParameterFileContents alone;
    ReadParameters(one, keys, &alone);
    ASSERT_EQ(alone.values.count(key), 1u) << key;
    EXPECT_EQ(together.values.at(std::string(key)).text,
              alone.values.at(std::string(key)).text)
        << key;
  }
  // The last line holding a key wins, anywhere in the line.
  EXPECT_EQ(together.values.at("DB").text, "\"THREE\"");
  EXPECT_EQ(together.values.at("FormPage").text, "\"198\" DB=\"TWO\"");
}

TEST(ParameterFile, CutIsFlaggedOnlyPastTheLimit) {
  struct Case {
    size_t length;
    bool cut;
  };
  for (const Case c :
       {Case{kMaxParameterLength - 1, false}, Case{kMaxParameterLength, false},
        Case{kMaxParameterLength + 1, true}}) {
    const std::optional<ParameterValue> value =
        ParameterValueOfLine("DB=" + std::string(c.length, 'a'), "DB");
    ASSERT_TRUE(value) << c.length;
    EXPECT_EQ(value->cut, c.cut) << c.length;
    EXPECT_EQ(value->text.size(), std::min(c.length, kMaxParameterLength));
  }
  EXPECT_FALSE(ParameterValueOfLine("DB =x", "DB"));
}

TEST(ParameterFile, BareLineFeedIsSeenAndAbsentKeysStayAbsent) {
  LinesReader reader({"SQLDetail=a\nDB=b"});
  ParameterFileContents contents;
  ReadParameters(reader, kHotlinkKeys, &contents);
  EXPECT_TRUE(contents.bare_line_feed);
  EXPECT_EQ(contents.values.at("SQLDetail").text, "A\nDB=B");
  EXPECT_EQ(contents.values.count("FormPage"), 0u);

  LinesReader plain({"DB=b"});
  ParameterFileContents plain_contents;
  ReadParameters(plain, kHotlinkKeys, &plain_contents);
  EXPECT_FALSE(plain_contents.bare_line_feed);
}

// A file saved as UTF-8 is told by all its lines, whichever key is read;
// the sample is how the hotlink reads the first word beyond ASCII.
TEST(ParameterFile, Utf8IsFoundOnTheWholeFile) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* sample;
  } cases[] = {
      {"OnALineWithoutTheKeyRead",
       {"SQLDetail=\"bor='&BOR'\"", "DB=\"Br\xC3\xB8ndDB\""},
       "BR\xC3\x83\xC2\xB8NDDB"},
      {"OnALineWithoutAnyKey",
       {"Boringer p\xC3\xA5 Fyn", "SQLDetail=x"},
       "p\xC3\x83\xC2\xA5"},
      {"AfterAByteOrderMark",
       {"\xEF\xBB\xBFSQLDetail=x", "FormPage=\"\xC3\xA6\""},
       "\xC3\x83\xC2\xA6"},
      {"ByteOrderMarkAlone", {"\xEF\xBB\xBFSQLDetail=x", "DB=y"}, ""},
      {"Windows1252", {"SQLDetail=x", "DB=\"Br\xF8ndDB\""}, ""},
      // One line that is no UTF-8 makes the file Windows-1252.
      {"OneLineWindows1252",
       {"DB=\"Br\xC3\xB8ndDB\"", "FormPage=\"\xE6\"", "SQLDetail=x"},
       ""},
      {"Ascii", {"SQLDetail=x", "DB=y"}, ""},
  };
  for (const auto& c : cases) {
    LinesReader reader(c.lines);
    const std::string_view keys[] = {kSqlDetailKey};
    ParameterFileContents contents;
    ReadParameters(reader, keys, &contents);
    EXPECT_EQ(contents.utf8_sample, c.sample) << c.name;
  }
}

// The earliest field whose placeholder begins a later one's is the one that
// fills it; a longer placeholder filled first is no fault.
TEST(ParameterFile, PlaceholderPrefixesInTableOrder) {
  const struct {
    const char* name;
    std::vector<std::string> fields;
    const char* filter;
    std::vector<std::pair<std::string, std::string>> found;
  } cases[] = {
      {"ShorterFirst", {"bor", "bore"}, "'&BOR' &BORE", {{"bor", "bore"}}},
      {"OncePerPair", {"bor", "bore"}, "&BORE &BORE", {{"bor", "bore"}}},
      {"LongerFirst", {"bore", "bor"}, "'&BOR' &BORE", {}},
      {"LongerNotUsed", {"bor", "bore"}, "'&BOR'", {}},
      {"NoFieldsPlaceholder", {"bor", "bore"}, "&X &", {}},
      {"EarliestFills", {"B", "BO", "BORE"}, "&BORE", {{"B", "BORE"}}},
      {"LetterCase", {"Bor", "BORE"}, "&BORE", {{"Bor", "BORE"}}},
      {"NationalLetters",
       {"h\xC3\xB8j", "h\xC3\xB8jde"},
       "&H\xC3\x98JDE",
       {{"h\xC3\xB8j", "h\xC3\xB8jde"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const PrefixedPlaceholder& p :
         PrefixedPlaceholders(c.fields, c.filter)) {
      found.emplace_back(p.shorter, p.longer);
    }
    EXPECT_EQ(found, c.found) << c.name;
  }
}

}  // namespace
}  // namespace quarvik::hotlink

// SPDX-License-Identifier: MIT
// The one parameter-file parser: all keys read at once give what the
// hotlink's one-key reads give, and the cut and bare-LF findings the map
// check reports come from the same reading.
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

}  // namespace
}  // namespace quarvik::hotlink

// SPDX-License-Identifier: MIT
// Building the lines of a command document and writing them byte-exactly.
#include "hand_off/command_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "hand_off/xml_check.h"
#include "platform/error.h"
#include "platform/test_env.h"
#include "platform/text.h"
#include "platform/value.h"
#include "support/install_sandbox.h"

namespace quarvik::hand_off {
namespace {

// UTF-8 texts of the Danish letters.
constexpr char kAe[] = "\xC3\xA6";
// U+00F8 in UTF-8, code 248, hence the reference &#248; expected below. The tests join these texts
// with +, since a hex digit written straight after an escape would be read as part of it.
constexpr char kOe[] = "\xC3\xB8";
constexpr char kAa[] = "\xC3\xA5";
constexpr char kCapAe[] = "\xC3\x86";
constexpr char kCapOe[] = "\xC3\x98";
constexpr char kCapAa[] = "\xC3\x85";

// The two settings swap the decimal and the other separator, so a text that wrongly follows the
// locale differs under one of them.
platform::RegionalSettings DecimalPoint() { return {".", ",", "M/d/yyyy"}; }
platform::RegionalSettings DecimalComma() { return {",", ".", "dd-MM-y"}; }

// ReplaceAll changes text in place in one pass from left to right. In "aaa" each of the three
// letters is doubled once, giving six; a search that looked at its own insertions would not end.
TEST(HandOffReplaceAllTest, Cases) {
  const struct {
    const char* text;
    const char* search;
    const char* replacement;
    const char* result;
  } cases[] = {
      // Inserted text is never searched again.
      {"banana", "a", "aa", "baanaanaa"},
      {"aaa", "a", "aa", "aaaaaa"},
      // No word boundaries: the longer placeholder loses its first part.
      {"ID=&ID and NR=&IDNR", "&ID", "7", "ID=7 and NR=7NR"},
      {"&ID&ID", "&ID", "", ""},
      {"no match", "x", "y", "no match"},
      // Exact, case-sensitive comparison.
      {"Aa", "a", "b", "Ab"},
      {"", "a", "b", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ReplaceAll(text, c.search, c.replacement);
    EXPECT_EQ(text, c.result) << c.text << " / " << c.search;
  }
}

TEST(HandOffEncodeDanishLettersTest, Cases) {
  const struct {
    std::string text;
    std::string result;
  } cases[] = {
      {std::string(kCapOe) + "x" + kCapAa + "y" + kAe, "&#216;x&#197;y&#230;"},
      {std::string(kAe) + kOe + kAa + kCapAe + kCapOe + kCapAa,
       "&#230;&#248;&#229;&#198;&#216;&#197;"},
      // Other accented letters and markup characters stay as they are.
      {"caf\xC3\xA9 & <\xC3\xBC\xC3\xA4\xC3\xB6> \"'",
       "caf\xC3\xA9 & <\xC3\xBC\xC3\xA4\xC3\xB6> \"'"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The function changes its argument and also returns the result, so it gets a copy of the
    // table's constant text.
    std::string text = c.text;
    EXPECT_EQ(EncodeDanishLetters(text), c.result) << c.text;
    EXPECT_EQ(text, c.result) << "the argument is changed the same way";
  }
}

// Both functions get the same value, so each row shows where they part: quotes and tabs change in
// attributes alone, "]]>" in element text alone. An ampersand is escaped even where it begins an
// entity, so "&amp;" reads back as those five characters. In "y]>" the sign stays, as one bracket
// stands before it, not two.
TEST(HandOffEscapeTest, AttributeValueVersusElementText) {
  const struct {
    const char* value;
    const char* attribute;
    const char* element_text;
  } cases[] = {
      {"A&B", "A&amp;B", "A&amp;B"},
      {"a<b", "a&lt;b", "a&lt;b"},
      {"say \"x\"", "say &quot;x&quot;", "say \"x\""},
      {"a>b 'c' &amp;", "a>b 'c' &amp;amp;", "a>b 'c' &amp;amp;"},
      {"plain", "plain", "plain"},
      // XML would turn these into blanks in an attribute, CR LF into LF in
      // text, and a raw line break would break the one-line framing.
      {"a\tb", "a&#9;b", "a\tb"},
      {"a\nb\rc\r\nd", "a&#10;b&#13;c&#13;&#10;d", "a&#10;b&#13;c&#13;&#10;d"},
      // "]]>" cannot stand in element text.
      {"x]]>y]>]]]>", "x]]>y]>]]]>", "x]]&gt;y]>]]]&gt;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeAttribute(c.value), c.attribute) << c.value;
    EXPECT_EQ(EscapeElementText(c.value), c.element_text) << c.value;
  }
}

// Only the quote that delimits is doubled, the other kind stays. Two single quotes between single
// quotes become four, and the delimiters make six; an empty value is just the two delimiters.
TEST(HandOffSqlLiteralTest, DoublesTheDelimitingQuoteOnly) {
  const struct {
    const char* value;
    char quote;
    const char* literal;
  } cases[] = {
      {"O'Brien \"Jr\"", '\'', "'O''Brien \"Jr\"'"},
      {"O'Brien \"Jr\"", '"', "\"O'Brien \"\"Jr\"\"\""},
      {"''", '\'', "''''''"},
      {"", '"', "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SqlLiteral(c.value, c.quote), c.literal) << c.value;
  }
}

// The rows include the ends of the 16-bit and 32-bit ranges; the text carries no grouping and no
// plus sign.
TEST(HandOffNumberTextTest, IntegerText) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {100, "100"},
      {-42, "-42"},
      {32767, "32767"},
      {-32768, "-32768"},
      {2147483647, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntegerText(c.value), c.text);
}

// 0.1 + 0.2 is 0.30000000000000004 as a double and has to come out as "0.3", yet 6201234.125 must
// keep all ten digits: the rounding takes off the noise and not the coordinate.
TEST(HandOffNumberTextTest, CoordinateHasAPointOnEveryLocale) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1 + 0.2, "0.3"},     {12.0, "12"},     {552000.0, "552000"},
      {12.5, "12.5"},         {-12.5, "-12.5"}, {6201234.125, "6201234.125"},
      {1234567.0, "1234567"},  // no digit grouping
  };
  // The expected text is the same under both settings, although the function is given the settings
  // each time.
  for (const auto& regional : {DecimalPoint(), DecimalComma()}) {
    for (const auto& c : cases) {
      EXPECT_EQ(CoordinateText(c.value, regional), c.text)
          << c.value << " with decimal separator "
          << regional.decimal_separator;
    }
  }
}

// An element begins with one blank and has no line break, which WriteLine adds. An attribute's
// optional third part replaces the plain equals sign, as for y.
TEST(HandOffElementTest, LineForms) {
  EXPECT_EQ(EmptyElement("DB", {{"DB", "SectionDB"}}),
            " <DB DB=\"SectionDB\"/>");
  EXPECT_EQ(
      EmptyElement(
          "aco",
          {{"project", "J"}, {"stat", "0"}, {"x", "1.5"}, {"y", "2", " = "}}),
      " <aco project=\"J\" stat=\"0\" x=\"1.5\" y = \"2\"/>");
  EXPECT_EQ(EmptyElement("pro", {}), " <pro/>");
  // StatementElement escapes its text itself. EmptyElement puts in the values as given, so callers
  // run EscapeAttribute over them first.
  EXPECT_EQ(StatementElement("Delete from sec where scom=\"A&B\" and x<1"),
            " <SQL>Delete from sec where scom=\"A&amp;B\" and x&lt;1</SQL>");
}

// The whole document as it reaches the work file.
class HandOffDocumentTest : public ::testing::Test {
 protected:
  // The fixture is made anew for each test, so each starts with a sandbox of its own.
  testing::InstallSandbox sandbox_;
};

TEST_F(HandOffDocumentTest, BytesAreExactAndParseAsLatin1) {
  // The comma setting makes the two numbers below differ in the file: x1 has to be "12.5" and
  // value "12,5".
  auto env = sandbox_.NewEnv(DecimalComma());
  const std::string company = std::string(kCapOe) + "st & \"Co\" <1>";
  {
    DocumentWriter writer(*env, sandbox_.Location());
    writer.WriteLine(EmptyElement("DB", {{"DB", "SelectionDB"}}));
    writer.WriteLine(StatementElement("Delete from sec where scom=" +
                                      SqlLiteral(company, '"')));
    const std::string value =
        EscapeAttribute(platform::ValueToText(12.5, env->Regional()));
    const std::string x = CoordinateText(12.5, env->Regional());
    const std::string attribute = EscapeAttribute(company);
    // The euro sign has no place in ISO-8859-1 and is expected as &#8364;, which is U+20AC in
    // decimal. The first letter of the company has one and becomes the single byte D8.
    writer.WriteLine(EmptyElement("sec", {{"scom", attribute},
                                          {"x1", x},
                                          {"value", value},
                                          {"sign", "\xE2\x82\xAC"}}));
    std::string record = EmptyElement("SelectedItems", {{"com", attribute}});
    // Encoding comes before the line is written, so here the same letter appears as &#216; and not
    // as byte D8. record cannot be const, because the call changes it. Both forms read back as the
    // same company below.
    writer.WriteLine(EncodeDanishLetters(record));
    writer.WriteLine(EmptyElement(
        "Form",
        {{"FormPage", "198"},
         {"FormRelation", "1317"},
         {"FormWhere", EscapeAttribute("scom=" + SqlLiteral(company, '\''))}}));
    writer.Finish();
  }
  const std::string bytes =
      testing::TempDir::ReadFile(sandbox_.NativeWorkFile());
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
            "<Kalvex>\r\n"
            " <DB DB=\"SelectionDB\"/>\r\n"
            " <SQL>Delete from sec where scom=\"\xD8st &amp; \"\"Co\"\" "
            "&lt;1>\"</SQL>\r\n"
            " <sec scom=\"\xD8st &amp; &quot;Co&quot; &lt;1>\" x1=\"12.5\" "
            "value=\"12,5\" sign=\"&#8364;\"/>\r\n"
            " <SelectedItems com=\"&#216;st &amp; &quot;Co&quot; &lt;1>\"/>\r\n"
            " <Form FormPage=\"198\" FormRelation=\"1317\" "
            "FormWhere=\"scom='\xD8st &amp; &quot;Co&quot; &lt;1>'\"/>\r\n"
            "</Kalvex>\r\n");

  // What Morvane reads back is what the writer meant.
  const testing::XmlDocument doc = testing::ParseLatin1Xml(bytes);
  ASSERT_TRUE(doc.well_formed) << doc.error;
  ASSERT_EQ(doc.root, "Kalvex");
  // The children in order are DB, SQL, sec, SelectedItems and Form; the indexes below count from
  // 0.
  ASSERT_EQ(doc.children.size(), 5u);
  // Parsing undoes the XML escapes but not the doubled quotes, which belong to the SQL literal.
  EXPECT_EQ(doc.children[1].text, "Delete from sec where scom=\"" +
                                      std::string(kCapOe) +
                                      "st & \"\"Co\"\" <1>\"");
  EXPECT_EQ(doc.children[2].Attribute("scom"), company);
  EXPECT_EQ(doc.children[2].Attribute("sign"), "\xE2\x82\xAC");
  EXPECT_EQ(doc.children[3].Attribute("com"), company);
  EXPECT_EQ(doc.children[4].Attribute("FormWhere"), "scom='" + company + "'");
  // The work file is alone in the folder: the temporary file the writer used is gone after Finish.
  EXPECT_THAT(sandbox_.WorkFolderEntries(),
              ::testing::ElementsAre("Quarvik2005.shl"));
}

// Values holding what XML changes or refuses read back exactly as they were,
// in an attribute and in a statement alike, one element per line.
TEST_F(HandOffDocumentTest, ValuesReadBackExactlyWhateverTheyHold) {
  // Each value holds a blank character XML normalises, the sequence "]]>" or a part of it, or
  // markup characters.
  const std::string values[] = {
      "tab\there",    "line\nfeed",  "carriage\rreturn",
      "both\r\nends", "cdata]]>end", "]]>",
      "]]]]>>",       " \t\r\n ",    "& < > \" ' ]]>"};
  for (const std::string& value : values) {
    // PrintToString shows control characters as escapes, so a failure names the value legibly.
    SCOPED_TRACE(::testing::PrintToString(value));
    auto env = sandbox_.NewEnv();
    {
      DocumentWriter writer(*env, sandbox_.Location());
      writer.WriteLine(StatementElement("Delete from sec where scom=" +
                                        SqlLiteral(value, '"')));
      writer.WriteLine(EmptyElement("com", {{"com", EscapeAttribute(value)}}));
      // The same attribute once more, built in place: AppendAttributeValue has to escape as
      // EscapeAttribute does, for both are compared with the same value below.
      writer.BeginLine(false);
      writer.AppendText(" <job job=\"");
      writer.AppendAttributeValue(value);
      writer.AppendText("\"/>");
      writer.EndLine();
      writer.Finish();
    }
    const std::string bytes =
        testing::TempDir::ReadFile(sandbox_.NativeWorkFile());
    // Every line break in the file ends a line of the document.
    size_t lines = 0;
    for (size_t at = bytes.find('\n'); at != std::string::npos;
         at = bytes.find('\n', at + 1)) {
      // A line feed from a value would lack the carriage return or add to the count. Reading at -
      // 1 needs no check, as the file begins with the XML declaration.
      EXPECT_EQ(bytes[at - 1], '\r');
      ++lines;
    }
    // The declaration, the root's opening tag, three elements and the closing tag.
    EXPECT_EQ(lines, 6u);
    const testing::XmlDocument doc = testing::ParseLatin1Xml(bytes);
    ASSERT_TRUE(doc.well_formed) << doc.error;
    ASSERT_EQ(doc.children.size(), 3u);
    EXPECT_EQ(doc.children[0].text,
              "Delete from sec where scom=" + SqlLiteral(value, '"'));
    EXPECT_EQ(doc.children[1].Attribute("com"), value);
    EXPECT_EQ(doc.children[2].Attribute("job"), value);
  }
}

// A writer killed mid-document leaves its hidden temporary file; the next
// hand-off removes it, but never the file another live writer is writing,
// nor a file under such a name that holds anything but a document's start.
TEST_F(HandOffDocumentTest, LeftoversGoWithTheNextHandOffButNotALiveWriters) {
  // This one was cut off inside the declaration itself. Its contents are still a beginning of a
  // document, so it counts as a leftover like the longer one after it.
  sandbox_.temp().WriteFile("Morvane Suite/Work/.quarvik-Ab12Cd", "<?xml");
  sandbox_.temp().WriteFile(
      "Morvane Suite/Work/.quarvik-Ef34Gh",
      std::string(kXmlDeclaration) + "\r\n<Kalvex>\r\n <DB DB=\"Sel");
  // The name fits the pattern but the contents do not, so it has to stay.
  sandbox_.temp().WriteFile("Morvane Suite/Work/.quarvik-Mine01",
                            "Morvane's own");
  sandbox_.temp().WriteFile("Morvane Suite/Work/.quarvik-x", "not ours");
  sandbox_.temp().WriteFile("Morvane Suite/Work/notes.txt", "Morvane's");
  auto env = sandbox_.NewEnv();
  // Each writer gets an environment of its own; they share just the sandbox's folder.
  auto other_env = sandbox_.NewEnv();
  {
    DocumentWriter live(*other_env, sandbox_.Location());
    live.WriteLine(EmptyElement("DB", {{"DB", "SectionDB"}}));
    {
      // This writer starts and finishes while live is still open, so it clears the two leftovers
      // with a live temporary file beside them. Afterwards five files remain: that one, the three
      // foreign files and the finished document.
      DocumentWriter writer(*env, sandbox_.Location());
      writer.WriteLine(EmptyElement("Form", {{"FormPage", "198"}}));
      writer.Finish();
    }
    // The live writer's file is still there, and it finishes its document.
    EXPECT_EQ(sandbox_.WorkFolderEntries().size(), 5u);
    live.WriteLine(EmptyElement("Form", {{"FormPage", "200"}}));
    live.Finish();
  }
  EXPECT_THAT(sandbox_.WorkFolderEntries(),
              ::testing::UnorderedElementsAre(".quarvik-Mine01", ".quarvik-x",
                                              "notes.txt", "Quarvik2005.shl"));
  // The writer that finishes last decides the contents: page 200 of live replaces page 198.
  EXPECT_NE(testing::TempDir::ReadFile(sandbox_.NativeWorkFile())
                .find("FormPage=\"200\""),
            std::string::npos);
}

TEST_F(HandOffDocumentTest, EmptyRecordLineKeepsTheDocumentWellFormed) {
  auto env = sandbox_.NewEnv();
  {
    DocumentWriter writer(*env, sandbox_.Location());
    writer.WriteLine(EmptyElement("DB", {{"DB", "SelectionDB"}}));
    // An empty record still takes a line of its own, a bare CR LF. Between elements that is white
    // space, which XML allows.
    writer.WriteLine("");
    writer.WriteLine(EmptyElement("Form", {{"FormPage", "198"}}));
    writer.Finish();
  }
  const std::string bytes =
      testing::TempDir::ReadFile(sandbox_.NativeWorkFile());
  EXPECT_NE(bytes.find("/>\r\n\r\n <Form"), std::string::npos);
  EXPECT_TRUE(testing::IsKalvexDocument(bytes));
}

TEST_F(HandOffDocumentTest, WriterLeftUnfinishedLeavesNothing) {
  // A text that is plainly no document, so that a single changed byte or a new file shows in the
  // comparison.
  const std::string previous = "previous document\r\n";
  sandbox_.temp().WriteFile("Morvane Suite/Work/Quarvik2005.shl", previous);
  auto env = sandbox_.NewEnv();
  {
    DocumentWriter writer(*env, sandbox_.Location());
    // The block ends without Finish: the destructor has to remove the temporary file and leave the
    // earlier document as it was.
    writer.WriteLine(EmptyElement("DB", {{"DB", "SectionDB"}}));
  }
  EXPECT_EQ(testing::TempDir::ReadFile(sandbox_.NativeWorkFile()), previous);
  EXPECT_THAT(sandbox_.WorkFolderEntries(),
              ::testing::ElementsAre("Quarvik2005.shl"));
}

TEST_F(HandOffDocumentTest, CharacterXmlCannotCarryEndsTheDocument) {
  const std::string previous = "previous document\r\n";
  sandbox_.temp().WriteFile("Morvane Suite/Work/Quarvik2005.shl", previous);
  // Control characters other than tab, line feed and carriage return, and U+FFFE and U+FFFF in
  // UTF-8. The one with the null character gives its length, since a plain literal would end
  // there.
  const std::string values[] = {
      "a\x01z", "\x1F",           std::string("a\0z", 3),
      "\x0B",   "a\xEF\xBF\xBFz", "\xEF\xBF\xBE"};
  for (const std::string& value : values) {
    auto env = sandbox_.NewEnv();
    try {
      DocumentWriter writer(*env, sandbox_.Location());
      writer.WriteLine(EmptyElement("DB", {{"DB", value}}));
      // Reached only when nothing was thrown. Otherwise unwinding has destroyed the writer before
      // the handler runs, so the checks below see what it left behind.
      ADD_FAILURE() << "no error for " << ::testing::PrintToString(value);
    } catch (const platform::RuntimeError& error) {
      EXPECT_EQ(error.number(), platform::kInvalidProcedureCall);
    }
    EXPECT_EQ(testing::TempDir::ReadFile(sandbox_.NativeWorkFile()), previous);
    EXPECT_THAT(sandbox_.WorkFolderEntries(),
                ::testing::ElementsAre("Quarvik2005.shl"));
  }

  // Tab, line feed and carriage return are characters XML carries.
  auto env = sandbox_.NewEnv();
  {
    DocumentWriter writer(*env, sandbox_.Location());
    // The value goes in unescaped, so these characters reach the writer raw. 0x7F is allowed in
    // XML 1.0 as well.
    writer.WriteLine(EmptyElement("Form", {{"FormWhere", "a\tb\rc\nd\x7F"}}));
    writer.Finish();
  }
  EXPECT_TRUE(testing::IsKalvexDocument(
      testing::TempDir::ReadFile(sandbox_.NativeWorkFile())));
}

// A line built in place gives the bytes of the same line built as text,
// Danish letters encoded or not, passed through the ISO-8859-1 conversion;
// or, where the text holds a character XML cannot carry, the same error.
TEST_F(HandOffDocumentTest, LineBuiltInPlaceMatchesTheLineBuiltAsText) {
  const std::string values[] = {
      "",
      "B0000001",
      "A&B <c> \"d\" 'e' >",
      "a\tb\rc\nd\x7F",
      std::string(kAe) + kOe + kAa + kCapAe + kCapOe + kCapAa,
      "caf\xC3\xA9 \xC2\xA0 \xC3\xBF",              // Latin-1 letters
      "\xE2\x82\xAC \xF0\x9F\x98\x80 \xC4\x80",     // beyond Latin-1
      "\xC3",                                       // cut short
      "x\xE2\x82\"y\xFF\xFE\xC0\xAF\xED\xA0\x80z",  // not UTF-8
      "\xC3\xC3\xA6\xA6",                           // bad byte, then æ
      "\xEF\xBF\xBD",                               // U+FFFD is fine
      "a\x01z",
      std::string("a\0z", 3),
      "x\xEF\xBF\xBEy",
      "\xEF\xBF\xBF",
  };
  // Tells from the bytes of a line whether the writer must refuse it, independently of the
  // writer's own check.
  const auto not_xml = [](std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
      // char may be signed: without the cast the byte C3 would be negative and count as a control
      // character.
      const auto byte = static_cast<unsigned char>(line[i]);
      if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
        return true;
      }
      if (line.substr(i, 3) == "\xEF\xBF\xBE" ||
          line.substr(i, 3) == "\xEF\xBF\xBF") {
        return true;
      }
    }
    return false;
  };
  // Fifteen values, each with and without the Danish encoding, make thirty documents.
  for (const bool danish : {false, true}) {
    for (const std::string& value : values) {
      SCOPED_TRACE(::testing::PrintToString(value) +
                   (danish ? " danish" : " plain"));
      // The reference line, built as one text. The value stands in it twice, each time followed by
      // a quote, so a character cut short, such as a lone C3, must not swallow the quote behind
      // it.
      std::string line = EmptyElement("SelectedItems",
                                      {{"SelectionId", "900"},
                                       {"com", EscapeAttribute(value)},
                                       {"job", EscapeAttribute("J" + value)}});
      if (danish) EncodeDanishLetters(line);
      auto env = sandbox_.NewEnv();
      try {
        DocumentWriter writer(*env, sandbox_.Location());
        // The flag holds for the whole line; the part encoded beforehand is given the same one, or
        // its letters would be treated differently from the rest.
        writer.BeginLine(danish);
        if (danish) {
          // Parts encoded once, as for lines that repeat them.
          writer.AppendEncoded(DocumentWriter::EncodeText(
              " <SelectedItems SelectionId=\"900\" com=\"", danish));
        } else {
          // The same start in three pieces: appended parts have to join with nothing between them.
          writer.AppendText(" <SelectedItems SelectionId=\"");
          writer.AppendText("900");
          writer.AppendText("\" com=\"");
        }
        writer.AppendAttributeValue(value);
        writer.AppendText("\" job=\"J");
        writer.AppendAttributeValue(value);
        writer.AppendText("\"/>");
        writer.EndLine();
        writer.Finish();
        // Getting here means nothing was thrown, so the line must be one that XML can carry. The
        // handler checks the opposite case.
        EXPECT_FALSE(not_xml(line)) << "no error";
        const std::string bytes =
            testing::TempDir::ReadFile(sandbox_.NativeWorkFile());
        // The expected file is the one line, converted as a whole, between the head and the
        // closing tag.
        EXPECT_EQ(bytes, std::string(kXmlDeclaration) + "\r\n" +
                             std::string(kRootOpen) + "\r\n" +
                             platform::Utf8ToLatin1(line) + "\r\n" +
                             std::string(kRootClose) + "\r\n");
      } catch (const platform::RuntimeError& error) {
        EXPECT_TRUE(not_xml(line)) << error.description();
        EXPECT_EQ(error.number(), platform::kInvalidProcedureCall);
      }
    }
  }
}

// A line begun and left (its value failed) leaves nothing behind it.
TEST_F(HandOffDocumentTest, LineBegunAndLeftIsDropped) {
  auto env = sandbox_.NewEnv();
  {
    DocumentWriter writer(*env, sandbox_.Location());
    writer.BeginLine(true);
    writer.AppendText(" <SelectedItems com=\"");
    // WriteLine drops the line begun above it, and further down a second BeginLine does the same
    // to the first. Only the DB and Form lines may reach the file.
    writer.WriteLine(EmptyElement("DB", {{"DB", "SelectionDB"}}));
    writer.BeginLine(true);
    writer.AppendText(" <SelectedItems com=\"");
    writer.BeginLine(true);
    writer.AppendText(" <Form/>");
    writer.EndLine();
    writer.Finish();
  }
  EXPECT_EQ(testing::TempDir::ReadFile(sandbox_.NativeWorkFile()),
            std::string(kXmlDeclaration) +
                "\r\n<Kalvex>\r\n <DB DB=\"SelectionDB\"/>\r\n <Form/>\r\n"
                "</Kalvex>\r\n");
}

// Lines gathered between GatherLines and HandOverLines reach the file in
// blocks, byte for byte as lines written one by one; a write that fails in
// a block or at the hand-over ends the document as a failed line does.
TEST_F(HandOffDocumentTest, GatheredLinesAreTheLinesWrittenOneByOne) {
  const auto write = [](DocumentWriter& writer, bool gather) {
    if (gather) writer.GatherLines();
    // 5000 lines are enough to fill blocks before the hand-over, which the failure at the third
    // append below depends on.
    for (int i = 0; i < 5000; ++i) {
      writer.BeginLine(true);
      writer.AppendText(" <SelectedItems com=\"");
      // For i = 0, 7, 14 and so on the text above is dropped. For the others both starts stay in
      // one line, which is no valid XML, but the test compares bytes alone.
      if (i % 7 == 0) writer.BeginLine(true);  // a line begun and left
      writer.AppendText(" <SelectedItems SelectionId=\"9\" com=\"");
      // The value brings a Danish letter, an ampersand and a quote, so encoding and escaping both
      // take place in gathered lines: C0 is followed by &#230;&amp;&quot;.
      writer.AppendAttributeValue("C" + std::to_string(i) + kAe + "&\"");
      writer.AppendText("\"/>");
      writer.EndLine();
    }
    // A line not ended when the lines are handed over must not go out with them.
    writer.BeginLine(true);
    writer.AppendText("left at the hand-over");
    if (gather) writer.HandOverLines();
    writer.WriteLine(" <Form/>");
  };
  std::string one_by_one;
  int appends_one_by_one = 0;
  int appends_gathered = 0;
  // The run without gathering has to come first, as it supplies the bytes and the count the second
  // is measured against.
  for (const bool gather : {false, true}) {
    SCOPED_TRACE(gather);
    auto env = sandbox_.NewEnv();
    {
      DocumentWriter writer(*env, sandbox_.Location());
      write(writer, gather);
      writer.Finish();
    }
    const std::string bytes =
        testing::TempDir::ReadFile(sandbox_.NativeWorkFile());
    const int appends = env->calls(platform::Operation::kAppend);
    if (!gather) {
      one_by_one = bytes;
      appends_one_by_one = appends;
      // One append for each of the 5000 lines, and four for the declaration, the root's opening
      // tag, the Form line and the closing tag.
      EXPECT_EQ(appends, 5000 + 4);
    } else {
      EXPECT_EQ(bytes, one_by_one);
      // 5004 / 100 is 50 in whole numbers, so fewer than 50 appends are allowed.
      EXPECT_LT(appends, appends_one_by_one / 100);
      appends_gathered = appends;
    }
  }
  // The head's two lines are written one by one; the third append is the
  // first block; the hand-over's block comes before the last two lines.
  for (const int failing : {3, appends_gathered - 2}) {
    SCOPED_TRACE(failing);
    sandbox_.temp().WriteFile("Morvane Suite/Work/Quarvik2005.shl",
                              "previous document\r\n");
    auto env = sandbox_.NewEnv();
    // The last argument says which append fails. With n appends in all, n is the closing tag and n
    // - 1 the Form line, so n - 2 is the block of the hand-over.
    env->FailOn(platform::Operation::kAppend, platform::kDiskFull, failing);
    try {
      DocumentWriter writer(*env, sandbox_.Location());
      write(writer, true);
      writer.Finish();
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& error) {
      EXPECT_EQ(error.number(), platform::kDiskFull);
    }
    // The file put there at the start of this round has to survive, and no temporary file may stay
    // beside it.
    EXPECT_EQ(testing::TempDir::ReadFile(sandbox_.NativeWorkFile()),
              "previous document\r\n");
    EXPECT_THAT(sandbox_.WorkFolderEntries(),
                ::testing::ElementsAre("Quarvik2005.shl"));
  }
}

TEST(HandOffDocumentWriterTest, LocationNotFoundWritesNothing) {
  platform::TestEnv env;
  try {
    // A default InstallLocation stands for an installation not found. The constructor itself has
    // to throw, before it asks for a temporary file, which the count of zero below confirms.
    DocumentWriter writer(env, InstallLocation{});
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), platform::kPathNotFound);
  }
  EXPECT_EQ(env.calls(platform::Operation::kNewTemporaryFile), 0);
}

}  // namespace
}  // namespace quarvik::hand_off

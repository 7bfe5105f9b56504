// SPDX-License-Identifier: MIT
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvik::platform {
namespace {

TEST(PlatformLatin1, SingleBytesAndReferences) {
  const struct {
    std::string utf8;
    std::string latin1;
  } cases[] = {
      {"abc", "abc"},
      {"æøåÆØÅ", "\xE6\xF8\xE5\xC6\xD8\xC5"},
      {"ÿ", "\xFF"},
      {"5 €", "5 &#8364;"},
      {"Œuvre", "&#338;uvre"},
      {"𝄞", "&#119070;"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      // Bytes that are not UTF-8 pass through one for one.
      {"\xC3", "\xC3"},
      {"x\xFFy", "x\xFFy"},
      {"\xE2\x82", "\xE2\x82"},
      {"\xED\xA0\x80", "\xED\xA0\x80"},  // an encoded surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
  }
}

TEST(PlatformCp1252, RoundTripOfEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
  EXPECT_EQ(Cp1252ToUtf8("\x80\x8A\x9F\xE6"), "€ŠŸæ");
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");
  EXPECT_EQ(Utf8ToCp1252("€ ✓ æ"), "\x80 ? \xE6");
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");
}

TEST(PlatformCp1252, UpperCaseMapping) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcxyz", "ABCXYZ"},
      {"æøå", "ÆØÅ"},
      {"šœžÿ", "ŠŒŽŸ"},
      {"àéîõüþ", "ÀÉÎÕÜÞ"},
      {"÷ßµ", "÷ßµ"},  // no upper case in the code page
      {"'form' = \"1\"", "'FORM' = \"1\""},
      {"ĳ ǆ", "ĳ ǆ"},  // outside the code page: unchanged
      {"a\xFF"
       "b",
       "A\xFF"
       "B"},  // invalid UTF-8 kept, no crash
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCaseCp1252(c.in), c.out) << c.in;
  }
}

TEST(PlatformUtf16Le, BothDirections) {
  EXPECT_EQ(Utf8ToUtf16Le("Aæ€"), std::string("A\0\xE6\0\xAC\x20", 6));
  EXPECT_EQ(Utf8ToUtf16Le("𝄞"), "\x34\xD8\x1E\xDD");
  EXPECT_EQ(Utf16LeToUtf8(std::string("A\0\xE6\0\xAC\x20", 6)), "Aæ€");
  EXPECT_EQ(Utf16LeToUtf8("\x34\xD8\x1E\xDD"), "𝄞");
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x34\xD8"
                                      "A\0",
                                      4)),
            "\uFFFDA");
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x1E\xDD", 2)), "\uFFFD");
  EXPECT_EQ(Utf8ToUtf16Le("\xFF"), "\xFD\xFF");
  EXPECT_EQ(Utf16LeToUtf8(""), "");
}

TEST(PlatformTextFile, EncodingFoundAndKeptOnTheWayBack) {
  const struct {
    std::string bytes;
    TextFileEncoding encoding;
    std::string text;
  } cases[] = {
      {"\xFF\xFE" + std::string("[\0\xE6\0]\0", 6), TextFileEncoding::kUtf16Le,
       "[æ]"},
      {"\xEF\xBB\xBF[æ]", TextFileEncoding::kUtf8Bom, "[æ]"},
      {"[æ]", TextFileEncoding::kUtf8, "[æ]"},
      {"", TextFileEncoding::kUtf8, ""},
      {"[\xE6]", TextFileEncoding::kCp1252, "[æ]"},
      // Too short for a byte-order mark: one Windows-1252 letter.
      {"\xEF", TextFileEncoding::kCp1252, "ï"},
  };
  for (const auto& c : cases) {
    TextFileEncoding encoding = TextFileEncoding::kUtf8;
    EXPECT_EQ(DecodeTextFile(c.bytes, &encoding), c.text) << c.bytes;
    EXPECT_EQ(encoding, c.encoding) << c.bytes;
    EXPECT_EQ(EncodeTextFile(c.text, c.encoding), c.bytes) << c.bytes;
  }
}

TEST(PlatformCaseFold, NamesMatchWithoutCase) {
  EXPECT_EQ(CaseFoldUtf8("SOFTWARE\\Quarvik2005"),
            CaseFoldUtf8("software\\QUARVIK2005"));
  EXPECT_EQ(CaseFoldUtf8("ÆØÅ"), CaseFoldUtf8("æøå"));
  EXPECT_NE(CaseFoldUtf8("Path"), CaseFoldUtf8("Paths"));
}

// The one rule for names users and hosts give: letter case does not count,
// beyond ASCII too; anything else does.
TEST(PlatformSameText, NamesMatchWithoutRegardToCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"DEPTH", "depth", true},
      {"BORINGSNR_ÆØÅ", "boringsnr_æøå", true},
      {"Quarvik2005ArcGIS.clsMorvaneExt", "QUARVIK2005ARCGIS.CLSMORVANEEXT",
       true},
      {"ÉLAN", "élan", true},
      {"bor", "bore", false},
      {"boringsnr_aoa", "boringsnr_æøå", false},
      {"", "", true},
      // Bytes that are not UTF-8 compare as they are, A-Z folded.
      {"\xC6X", "\xC6x", true},
      {"\xC6X", "\xE6X", false},
#ifndef _WIN32
      // Full folding (Windows' own mapping folds each letter alone).
      {"Straße", "STRASSE", true},
      {"ﬁle", "FILE", true},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameTextIgnoringCase(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  EXPECT_TRUE(StartsWithIgnoringCase("PG:dbname=gis", "pg:"));
  EXPECT_TRUE(StartsWithIgnoringCase("ÆBLE", "æ"));
  EXPECT_FALSE(StartsWithIgnoringCase("PG", "PG:"));
}

// One rule hides every password, whatever carries it: connection strings,
// URIs, service definitions and messages quoting them.
TEST(PlatformMaskPasswords, EveryFormIsHidden) {
  const struct {
    const char* given;
    const char* shown;
  } cases[] = {
      {"data/borings.geojson", "data/borings.geojson"},
      {"PG:dbname=gis user=ann password=secret host=db",
       "PG:dbname=gis user=ann password=*** host=db"},
      {"PG:password = 'se cret\\' x' dbname=gis",
       "PG:password = *** dbname=gis"},
      {"PG:dbname=gis PASSWORD=secret", "PG:dbname=gis PASSWORD=***"},
      {"pg:PASSWORD=s3cret", "pg:PASSWORD=***"},
      {"PG:password=a password=b", "PG:password=*** password=***"},
      {"PG:postgresql://ann:secret@db:5432/gis",
       "PG:postgresql://ann:***@db:5432/gis"},
      {"PG:postgresql://me:s3%40cret@db:5432/gis?sslmode=require",
       "PG:postgresql://me:***@db:5432/gis?sslmode=require"},
      {"PG:postgres://me@db/gis?password=s3cret&application_name=x",
       "PG:postgres://me@db/gis?password=***&application_name=x"},
      {"PG:postgresql://db/gis", "PG:postgresql://db/gis"},
      {"PG:service=region", "PG:service=region"},
      {"PG:dbname=gis mypassword=x", "PG:dbname=gis mypassword=x"},
      {"PG:dbname=gis passwordless=1", "PG:dbname=gis passwordless=1"},
      // A service definition, line by line.
      {"[region]\nhost=db\npassword=secret\nuser=ann\n",
       "[region]\nhost=db\npassword=***\nuser=ann\n"},
      // A message quoting a connection string. An unquoted value runs to
      // the next blank, as the client library reads it, so what a message
      // puts right after it goes too.
      {"Unable to open `PG:dbname=gis password=secret host=db': no server",
       "Unable to open `PG:dbname=gis password=*** host=db': no server"},
      {"Unable to open `PG:dbname=gis password=se'cret': no server",
       "Unable to open `PG:dbname=gis password=*** no server"},
      {"cannot open \"PG:postgresql://ann:secret@db/gis\"",
       "cannot open \"PG:postgresql://ann:***@db/gis\""},
      // Anything that says password= is masked, a file name too.
      {"data/password=x.gpkg", "data/password=***"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskPasswords(c.given), c.shown) << c.given;
  }
}

// Echoed input: as it is up to 300 characters (not bytes: Danish letters
// count once), else its first 300 characters and its length in bytes.
TEST(PlatformEcho, InputCutAfterItsFirst300Characters) {
  const std::string x300(300, 'x');
  const std::string oe300 = [] {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\xC3\xB8";  // ø
    return text;
  }();
  const struct {
    std::string input;
    std::string cut;
  } cases[] = {
      {"", ""},
      {"/data/map.json", "/data/map.json"},
      {x300, x300},
      {x300 + "y", x300 + "... (301 bytes)"},
      {oe300, oe300},
      {oe300 + "\xC3\xB8", oe300 + "... (602 bytes)"},
      {std::string(130000, 'a'), std::string(300, 'a') + "... (130000 bytes)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutInput(c.input), c.cut) << c.input.size();
    EXPECT_EQ(QuotedInput(c.input),
              "\"" + c.cut.substr(0, c.cut.find("... (")) + "\"" +
                  (c.cut.size() == c.input.size()
                       ? ""
                       : c.cut.substr(c.cut.find("... ("))));
  }
}

// A shown line: runs of more than 300 characters without a blank cut, runs
// cut already kept, everything else as it is; the occurrences of one known
// long input cut wherever they stand, blanks and all.
TEST(PlatformEcho, LongRunsAndKnownInputsCutInALine) {
  const std::string x(1000, 'x');
  const std::string x300(300, 'x');
  const std::string blanks = [] {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "a ";
    return text;
  }();
  const struct {
    std::string line;
    std::string shown;
  } runs[] = {
      {"cannot open /data/b.geojson: no such file",
       "cannot open /data/b.geojson: no such file"},
      {"`/tmp/" + x + "' not recognized",
       "`/tmp/" + std::string(294, 'x') + "... (1007 bytes) not recognized"},
      {"a\r\n" + x + "\tb", "a\r\n" + x300 + "... (1000 bytes)\tb"},
      {"unknown \"" + x300 + "\"... (1000 bytes) (--map)",
       "unknown \"" + x300 + "\"... (1000 bytes) (--map)"},
      {blanks, blanks},
  };
  for (const auto& c : runs) EXPECT_EQ(CutLongRuns(c.line), c.shown);

  EXPECT_EQ(CutEchoesOf("layer '" + blanks + "' and '" + blanks + "'", blanks),
            "layer '" + CutInput(blanks) + "' and '" + CutInput(blanks) + "'");
  EXPECT_EQ(CutEchoesOf("short 'a a' stays", "a a"), "short 'a a' stays");
  EXPECT_EQ(CutInput(blanks), blanks.substr(0, 300) + "... (1000 bytes)");
}

}  // namespace
}  // namespace quarvik::platform

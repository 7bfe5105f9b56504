// SPDX-License-Identifier: MIT
// The section builder's documents: the selected line, the dialog's values
// and the exact lines the document gets between <Kalvex> and </Kalvex>. One
// table for every host: each suite opens the borings with the line selected,
// types a row's values, chooses Borings and presses Ok.
#ifndef QUARVIK_TESTS_CASES_SECTION_CASES_H_
#define QUARVIK_TESTS_CASES_SECTION_CASES_H_

#include <ostream>
#include <string>
#include <vector>

#include "cases/scene_cases.h"

namespace quarvik::cases {

// A whole document: the envelope around the given lines, each ended by
// CR LF.
inline std::string SectionDocument(const std::vector<std::string>& lines) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "</Kalvex>\r\n";
}

// The lines a section of the given company, job and section starts with
// (values as the document spells them; the statement's quotes doubled).
inline std::vector<std::string> SectionHead(const std::string& com,
                                            const std::string& job,
                                            const std::string& sect) {
  return {" <DB DB=\"SectionDB\"/>",
          " <SQL>Delete from sec where scom=\"" + com + "\" and sjob=\"" + job +
              "\" and sect=\"" + sect + "\"</SQL>",
          " <com com=\"" + com + "\"/>",
          " <job com=\"" + com + "\" job=\"" + job + "\"/>"};
}
inline const std::vector<std::string> kDefaultSectionHead =
    SectionHead("ArcGIS", "ArcGIS", "ArcGIS");
inline const std::string kDefaultSectionForm =
    R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='ArcGIS' and sjob='ArcGIS' and sect='ArcGIS'"/>)";

// The sec line of a straight ArcGIS/ArcGIS/ArcGIS section.
inline std::string StraightSec(std::string_view dist,
                               std::string_view coordinates) {
  return R"( <sec scom="ArcGIS" sjob="ArcGIS" sect="ArcGIS" dist=")" +
         std::string(dist) + "\" " + std::string(coordinates) +
         R"( rcode="2"/>)";
}
inline const std::string kDefaultCoordinates =
    R"(x1="900" y1="1000" x2="1100" y2="1000")";
inline std::string Aco(int stat, const std::string& x, const std::string& y) {
  return R"( <aco project="ArcGIS" align="ArcGIS" stat=")" +
         std::to_string(stat) + R"(" x=")" + x + R"(" y = ")" + y + R"("/>)";
}
inline const std::vector<std::string> kAlignmentLines = {
    R"( <sec scom="ArcGIS" sjob="ArcGIS" sect="ArcGIS" dist="100" project="ArcGIS" align="ArcGIS" rcode="4"/>)",
    R"( <SQL>Delete from ali where project="ArcGIS" and align="ArcGIS"</SQL>)",
    R"( <pro project="ArcGIS"/>)",
    R"( <ali project="ArcGIS" align="ArcGIS"/>)",
};

template <class... Parts>
std::vector<std::string> Concat(const Parts&... parts) {
  std::vector<std::string> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

// The borings every section case runs on, ids 1 to 5, with BOREHOLENO
// B1 to B5: (1000 1000), (1050 1080), (1000 1200), (2000 1000),
// (1200 990). The default line (900 1000, 1100 1000) with the distance 100
// covers 1 and 2.
inline contract::SceneLayer SectionBorings(
    std::vector<int64_t> selection = {}) {
  return DataLayer("Borings", {"BOREHOLENO"},
                   {{{{1000, 1000}}, {std::string("B1")}},
                    {{{1050, 1080}}, {std::string("B2")}},
                    {{{1000, 1200}}, {std::string("B3")}},
                    {{{2000, 1000}}, {std::string("B4")}},
                    {{{1200, 990}}, {std::string("B5")}}},
                   std::move(selection));
}
inline const std::vector<XY> kDefaultLine = {{900, 1000}, {1100, 1000}};

// An attribute a parser reads back from the first element of that name,
// decoded to UTF-8.
struct ReadBack {
  std::string element = {};
  std::string attribute = {};
  std::string value = {};
};

struct SectionCase {
  std::string name = {};
  std::vector<XY> line = kDefaultLine;
  // Dialog values; null keeps the dialog's own.
  const char* company = nullptr;
  const char* job = nullptr;
  const char* section = nullptr;
  const char* distance = nullptr;
  std::vector<std::string> lines = {};  // between <Kalvex> and </Kalvex>
  bool comma_decimals = false;
  std::vector<ReadBack> read_back = {};
  std::vector<int64_t> selected = {1, 2};  // Borings' selection afterwards
};

// Names a failing row by its name alone.
inline void PrintTo(const SectionCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<SectionCase> SectionCases() {
  return {
      // The earlier selection is replaced by what the buffer covers.
      {.name = "TwoVertexLineIsAStraightSection",
       .lines = Concat(
           kDefaultSectionHead,
           std::vector<std::string>{StraightSec("100", kDefaultCoordinates),
                                    kDefaultSectionForm})},
      {.name = "ThreeVertexLineIsAnAlignmentOfAbsoluteValues",
       .line = {{-12.5, 1000}, {1000, -1000.25}, {1100.1, 1000}},
       .lines = Concat(kDefaultSectionHead, kAlignmentLines,
                       std::vector<std::string>{
                           Aco(0, "12.5", "1000"), Aco(1, "1000", "1000.25"),
                           Aco(2, "1100.1", "1000"), kDefaultSectionForm})},
      {.name = "ValuesAreEscapedAndQuotesDoubled",
       .company = "A&B \"Q\" <x>",
       .job = "O'Neil",
       .section = "S 1",
       .lines =
           {
               R"( <DB DB="SectionDB"/>)",
               R"( <SQL>Delete from sec where scom="A&amp;B ""Q"" &lt;x>" and sjob="O'Neil" and sect="S 1"</SQL>)",
               R"( <com com="A&amp;B &quot;Q&quot; &lt;x>"/>)",
               R"( <job com="A&amp;B &quot;Q&quot; &lt;x>" job="O'Neil"/>)",
               R"( <sec scom="A&amp;B &quot;Q&quot; &lt;x>" sjob="O'Neil" sect="S 1" dist="100" x1="900" y1="1000" x2="1100" y2="1000" rcode="2"/>)",
               R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='A&amp;B &quot;Q&quot; &lt;x>' and sjob='O''Neil' and sect='S 1'"/>)",
           },
       // A parser reads the values back as typed.
       .read_back = {{"com", "com", "A&B \"Q\" <x>"},
                     {"Form", "FormWhere",
                      "scom='A&B \"Q\" <x>' and sjob='O''Neil' and "
                      "sect='S 1'"}}},
      // Job and section are also the alignment's project and name: every
      // alignment line carries them escaped, the statement with doubled
      // quotes.
      {.name = "AlignmentValuesAreEscapedAndQuotesDoubled",
       .line = {{900, 1000}, {1000, 1000}, {1100, 1000}},
       .company = "C",
       .job = "J\"1<",
       .section = "S'2&",
       .lines =
           {
               R"( <DB DB="SectionDB"/>)",
               R"( <SQL>Delete from sec where scom="C" and sjob="J""1&lt;" and sect="S'2&amp;"</SQL>)",
               R"( <com com="C"/>)",
               R"( <job com="C" job="J&quot;1&lt;"/>)",
               R"( <sec scom="C" sjob="J&quot;1&lt;" sect="S'2&amp;" dist="100" project="J&quot;1&lt;" align="S'2&amp;" rcode="4"/>)",
               R"( <SQL>Delete from ali where project="J""1&lt;" and align="S'2&amp;"</SQL>)",
               R"( <pro project="J&quot;1&lt;"/>)",
               R"( <ali project="J&quot;1&lt;" align="S'2&amp;"/>)",
               R"( <aco project="J&quot;1&lt;" align="S'2&amp;" stat="0" x="900" y = "1000"/>)",
               R"( <aco project="J&quot;1&lt;" align="S'2&amp;" stat="1" x="1000" y = "1000"/>)",
               R"( <aco project="J&quot;1&lt;" align="S'2&amp;" stat="2" x="1100" y = "1000"/>)",
               R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='C' and sjob='J&quot;1&lt;' and sect='S''2&amp;'"/>)",
           },
       .read_back = {{"aco", "project", "J\"1<"}}},
      {.name = "DanishLettersAreSingleBytesAndBlanksAreKept",
       .company = "\xC3\x98rsted",
       .job = "   ",
       .lines =
           {
               R"( <DB DB="SectionDB"/>)",
               " <SQL>Delete from sec where scom=\"\xD8rsted\" and "
               "sjob=\"   \" and sect=\"ArcGIS\"</SQL>",
               " <com com=\"\xD8rsted\"/>",
               " <job com=\"\xD8rsted\" job=\"   \"/>",
               " <sec scom=\"\xD8rsted\" sjob=\"   \" sect=\"ArcGIS\" "
               "dist=\"100\" x1=\"900\" y1=\"1000\" x2=\"1100\" "
               "y2=\"1000\" rcode=\"2\"/>",
               " <Form FormPage=\"198\" FormRelation=\"1317\" "
               "FormWhere=\"scom='\xD8rsted' and sjob='   ' and "
               "sect='ArcGIS'\"/>",
           },
       .read_back = {{"com", "com", "\xC3\x98rsted"}}},
      // A decimal comma: the distance is rounded half to even, the points
      // keep theirs.
      {.name = "DecimalCommaRoundsHalfToEven",
       .line = {{12.5, 1000}, {1000.75, 1000}},
       .distance = "12,5",
       .lines = Concat(kDefaultSectionHead,
                       std::vector<std::string>{
                           StraightSec("12", R"(x1="12.5" y1="1000" )"
                                             R"(x2="1000.75" y2="1000")"),
                           kDefaultSectionForm}),
       .comma_decimals = true,
       .selected = {1}},
      {.name = "DecimalCommaRoundsHalfToEvenUp",
       .line = {{12.5, 1000}, {1000.75, 1000}},
       .distance = "13,5",
       .lines = Concat(kDefaultSectionHead,
                       std::vector<std::string>{
                           StraightSec("14", R"(x1="12.5" y1="1000" )"
                                             R"(x2="1000.75" y2="1000")"),
                           kDefaultSectionForm}),
       .comma_decimals = true,
       .selected = {1}},
  };
}

}  // namespace quarvik::cases

#endif  // QUARVIK_TESTS_CASES_SECTION_CASES_H_

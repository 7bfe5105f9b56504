// SPDX-License-Identifier: MIT
// The section builder's documents on the host held in memory, with the
// platform the build is for (POSIX here, Win32 under Wine): a straight
// section or an alignment along the selected line, with the dialog's values
// escaped as the document needs them. The suite on the GDAL map host covers
// the selections, graphics and saved map.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hand_off/action_context.h"
#include "hand_off/install.h"
#include "hand_off/xml_check.h"
#include "host_double.h"
#include "platform/test_env.h"
#include "section/frm_select_by_line.h"
#include "section/section_builder.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace quarvik::testing {
namespace {

// A whole document: the envelope around the given lines, each ended by
// CR LF.
std::string Document(const std::vector<std::string>& lines) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "</Kalvex>\r\n";
}

// The lines a section of the given company, job and section starts with
// (values as the document spells them; the statement's quotes doubled).
std::vector<std::string> Head(const std::string& com, const std::string& job,
                              const std::string& sect) {
  return {" <DB DB=\"SectionDB\"/>",
          " <SQL>Delete from sec where scom=\"" + com + "\" and sjob=\"" + job +
              "\" and sect=\"" + sect + "\"</SQL>",
          " <com com=\"" + com + "\"/>",
          " <job com=\"" + com + "\" job=\"" + job + "\"/>"};
}
const std::vector<std::string> kDefaultHead =
    Head("ArcGIS", "ArcGIS", "ArcGIS");
const char kDefaultForm[] =
    R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='ArcGIS' and sjob='ArcGIS' and sect='ArcGIS'"/>)";

std::string StraightSec(std::string_view dist, std::string_view coordinates) {
  return R"( <sec scom="ArcGIS" sjob="ArcGIS" sect="ArcGIS" dist=")" +
         std::string(dist) + "\" " + std::string(coordinates) +
         R"( rcode="2"/>)";
}
std::string Aco(int stat, const std::string& x, const std::string& y) {
  return R"( <aco project="ArcGIS" align="ArcGIS" stat=")" +
         std::to_string(stat) + R"(" x=")" + x + R"(" y = ")" + y + R"("/>)";
}
const std::vector<std::string> kAlignmentLines = {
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

struct SectionCase {
  const char* name;
  std::vector<XY> line;
  // Dialog values; null keeps the dialog's own.
  const char* company;
  const char* job;
  const char* section;
  const char* distance;
  std::vector<std::string> lines;  // between <Kalvex> and </Kalvex>
  bool comma_decimals = false;
};

class SectionOnHostDouble : public ::testing::TestWithParam<SectionCase> {
 protected:
  SectionOnHostDouble() {
    std::filesystem::create_directories(dir_.path() / "root" / "Work");
    dir_.WriteFile("root/bin/Tondrake.Exe", "activator");
    context_.location.install_root = WindowsPathText(dir_.Sub("root"));
    context_.location.work_file_path =
        context_.location.install_root + std::string(hand_off::kWorkFileTail);
  }

  std::string WorkFile() const {
    return TempDir::ReadFile(dir_.Sub("root/Work/Quarvik2005.shl"));
  }

  TempDir dir_;
  platform::TestEnv env_;
  hand_off::ActionContext context_{&env_, {}};
};

TEST_P(SectionOnHostDouble, DocumentIsWrittenExactly) {
  const SectionCase& c = GetParam();
  if (c.comma_decimals) {
    platform::RegionalSettings danish;
    danish.decimal_separator = ",";
    danish.group_separator = ".";
    env_.set_regional(danish);
  }
  LayerData borings;
  borings.name = "Borings";
  borings.workspace = WindowsPathText(dir_.Sub("data"));
  borings.fields = {"BOREHOLENO"};
  borings.features = {{{std::string("a1")}, {{1000, 1000}}}};
  auto application =
      std::make_shared<DoubleApplication>(std::vector<LayerData>{borings});
  application->Map().SelectLineGraphic(c.line);
  section::frmSelectByLine dialog(context_);
  dialog.SetApplication(application);
  dialog.Show();
  if (c.company) dialog.SetText(section::kCompanyBox, c.company);
  if (c.job) dialog.SetText(section::kJobBox, c.job);
  if (c.section) dialog.SetText(section::kSectionBox, c.section);
  if (c.distance) dialog.SetText(section::kDistanceBox, c.distance);
  dialog.SetListIndex(section::kLayerList, 0);
  section::RunSectionBuilder(context_, application, dialog);

  EXPECT_TRUE(env_.messages().empty()) << env_.messages().front();
  EXPECT_EQ(WorkFile(), Document(c.lines));
  EXPECT_TRUE(IsKalvexDocument(WorkFile()));
  ASSERT_EQ(env_.process_starts().size(), 1u);
  EXPECT_EQ(env_.process_starts()[0].program,
            context_.location.install_root + "\\bin\\Tondrake.Exe");
  EXPECT_EQ(env_.process_starts()[0].argument, "F6");
  EXPECT_FALSE(dialog.Loaded());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectionOnHostDouble,
    ::testing::Values(
        SectionCase{"TwoVertexLineIsAStraightSection",
                    {{900, 1000}, {1100, 1000}},
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    Concat(kDefaultHead,
                           std::vector<std::string>{
                               StraightSec("100", R"(x1="900" y1="1000" )"
                                                  R"(x2="1100" y2="1000")"),
                               kDefaultForm})},
        SectionCase{
            "ThreeVertexLineIsAnAlignmentOfAbsoluteValues",
            {{-12.5, 1000}, {1000, -1000.25}, {1100.1, 1000}},
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            Concat(kDefaultHead, kAlignmentLines,
                   std::vector<std::string>{
                       Aco(0, "12.5", "1000"), Aco(1, "1000", "1000.25"),
                       Aco(2, "1100.1", "1000"), kDefaultForm})},
        SectionCase{
            "ValuesAreEscapedAndQuotesDoubled",
            {{900, 1000}, {1100, 1000}},
            "A&B \"Q\" <x>",
            "O'Neil",
            "S 1",
            nullptr,
            {
                R"( <DB DB="SectionDB"/>)",
                R"( <SQL>Delete from sec where scom="A&amp;B ""Q"" &lt;x>" and sjob="O'Neil" and sect="S 1"</SQL>)",
                R"( <com com="A&amp;B &quot;Q&quot; &lt;x>"/>)",
                R"( <job com="A&amp;B &quot;Q&quot; &lt;x>" job="O'Neil"/>)",
                R"( <sec scom="A&amp;B &quot;Q&quot; &lt;x>" sjob="O'Neil" sect="S 1" dist="100" x1="900" y1="1000" x2="1100" y2="1000" rcode="2"/>)",
                R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='A&amp;B &quot;Q&quot; &lt;x>' and sjob='O''Neil' and sect='S 1'"/>)",
            }},
        // Job and section are also the alignment's project and name.
        SectionCase{
            "AlignmentValuesAreEscapedAndQuotesDoubled",
            {{900, 1000}, {1000, 1000}, {1100, 1000}},
            "C",
            "J\"1<",
            "S'2&",
            nullptr,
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
            }},
        SectionCase{"DanishLettersAreSingleBytesAndBlanksAreKept",
                    {{900, 1000}, {1100, 1000}},
                    "\xC3\x98rsted",
                    "   ",
                    nullptr,
                    nullptr,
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
                    }},
        // A decimal comma: the distance is rounded, the points keep theirs.
        SectionCase{"DecimalCommaRoundsHalfToEven",
                    {{12.5, 1000}, {1000.75, 1000}},
                    nullptr,
                    nullptr,
                    nullptr,
                    "12,5",
                    Concat(kDefaultHead,
                           std::vector<std::string>{
                               StraightSec("12", R"(x1="12.5" y1="1000" )"
                                                 R"(x2="1000.75" y2="1000")"),
                               kDefaultForm}),
                    true},
        SectionCase{"DecimalCommaRoundsHalfToEvenUp",
                    {{12.5, 1000}, {1000.75, 1000}},
                    nullptr,
                    nullptr,
                    nullptr,
                    "13,5",
                    Concat(kDefaultHead,
                           std::vector<std::string>{
                               StraightSec("14", R"(x1="12.5" y1="1000" )"
                                                 R"(x2="1000.75" y2="1000")"),
                               kDefaultForm}),
                    true}),
    [](const ::testing::TestParamInfo<SectionCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace quarvik::testing

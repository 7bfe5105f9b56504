// SPDX-License-Identifier: MIT
// The sample map does what the demo relies on: each action, run in-process
// on the embedded host against samples/demo, hands over the expected
// document, and every document parses as ISO-8859-1 XML.
#include <libxml/parser.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/demo_expected.h"
#include "gtest/gtest.h"
#include "hand_off/action_context.h"
#include "hand_off/install.h"
#include "host/host.h"
#include "hotlink/hotlink_action.h"
#include "map_host/map_session.h"
#include "platform/test_env.h"
#include "section/frm_select_by_line.h"
#include "selection/insert_selection.h"
#include "support/temp_dir.h"

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;
using host::QueryHost;

// Passing the encoding makes libxml2 decode the bytes as ISO-8859-1 whatever their declaration
// says, so this checks well-formedness, not the declaration. A raw 0xF8, as in the section
// document, is read as ø.
bool ParsesAsLatin1(const std::string& bytes) {
  xmlDocPtr doc = xmlReadMemory(
      bytes.data(), static_cast<int>(bytes.size()), "work.xml", "ISO-8859-1",
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const bool parsed = doc != nullptr;
  // Freeing a null document does nothing, so the failed parse needs no branch of its own.
  xmlFreeDoc(doc);
  return parsed;
}

// GoogleTest builds a new fixture for each test, so each one loads the map afresh. That matters
// because the section action changes the selection from three borings to four, while the other
// tests count on three.
class DemoSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.path() / "Work");
    root_.WriteFile("bin/Tondrake.Exe", "#!/bin/sh\n");
    context_.env = &env_;
    context_.location.install_root = root_.path().string();
    // The tail is joined as plain text, and the result has to name the same file that WorkFile()
    // reads.
    context_.location.work_file_path =
        root_.path().string() + std::string(hand_off::kWorkFileTail);
    session_ = map_host::MapSession::Load(QUARVIK_SAMPLE_MAP);
    application_ = session_->Application();
    document_ = QueryHost<host::IMxDocument>(application_->Document());
  }

  std::string WorkFile() const {
    return TempDir::ReadFile(
        (root_.path() / "Work" / "Quarvik2005.shl").string());
  }
  // Keeps the order of the starts, so comparing with a one-element list also proves that the
  // action started just one process.
  std::vector<std::string> Arguments() const {
    std::vector<std::string> arguments;
    for (const auto& start : env_.process_starts()) {
      arguments.push_back(start.argument);
    }
    return arguments;
  }

  // Members are destroyed in reverse order: the document and application go before the session
  // they came from, and context_ goes before env_, to which it holds a raw pointer.
  TempDir root_;
  platform::TestEnv env_;
  hand_off::ActionContext context_;
  std::unique_ptr<map_host::MapSession> session_;
  std::shared_ptr<host::IApplication> application_;
  std::shared_ptr<host::IMxDocument> document_;
};

TEST_F(DemoSampleTest, MapHoldsTheLayersTheDemoUses) {
  const auto map = document_->FocusMap();
  ASSERT_EQ(map->LayerCount(), 3);
  const auto borings = QueryHost<host::IFeatureLayer>(map->Layer(0));
  EXPECT_EQ(borings->Name(), "Borings");
  EXPECT_TRUE(borings->Valid());
  // These three are the borings the selection document lists: B-103, B-105 and B-107.
  EXPECT_EQ(QueryHost<host::IFeatureSelection>(map->Layer(0))
                ->SelectionSet()
                ->Count(),
            3);
  EXPECT_TRUE(map->Layer(1)->Valid());
  EXPECT_EQ(map->Layer(1)->Name(), "Water works");
  // Each searched layer has its parameter file beside its data.
  for (int index : {0, 1}) {
    const auto layer = QueryHost<host::IFeatureLayer>(map->Layer(index));
    // The path is joined with a backslash, so a folder "data" gives "data\Borings.lqp"; it becomes
    // "data/Borings.lqp" before the file system is asked.
    std::string path = layer->FeatureClass()->WorkspacePathName() + "\\" +
                       layer->Name() + ".lqp";
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
  }
  const auto graphics = QueryHost<host::IGraphicsContainerSelect>(map);
  ASSERT_EQ(graphics->ElementSelectionCount(), 1);
  // Three points give the three <aco> rows, stat 0 to 2, of the section document.
  EXPECT_EQ(graphics->SelectedElement(0)->Geometry()->PointCount(), 3);
}

TEST_F(DemoSampleTest, HotlinkPressFindsBoringB104) {
  hotlink::HotlinkTarget target{document_, document_->FocusMap()};
  hotlink::OnMouseDown(context_, application_, target, 1, 0, kDemoPressX,
                       kDemoPressY);
  // Checked first, so that a failing action shows its message text before the document comparisons
  // fail.
  EXPECT_EQ(env_.messages(), std::vector<std::string>{});
  EXPECT_EQ(application_->StatusMessage(0),
            "Found something in layer 'Borings'");
  EXPECT_EQ(WorkFile(), DemoHotlinkDocument());
  EXPECT_TRUE(ParsesAsLatin1(WorkFile()));
  EXPECT_EQ(Arguments(), std::vector<std::string>{"Kalvex"});
}

// No distance is typed, so the dist="100" in the document comes from the dialog itself. The
// company goes in as UTF-8 (C3 B8) and must come out as the single byte F8.
TEST_F(DemoSampleTest, SectionAlongTheSelectedLine) {
  section::frmSelectByLine dialog(context_);
  dialog.SetApplication(application_);
  dialog.Show();
  dialog.SetText(section::kCompanyBox, kDemoCompany);
  dialog.SetText(section::kJobBox, kDemoJob);
  dialog.SetText(section::kSectionBox, kDemoSection);
  const std::vector<std::string> layers = dialog.ListItems(section::kLayerList);
  ASSERT_EQ(layers, (std::vector<std::string>{"Borings", "Water works"}));
  dialog.SetListIndex(section::kLayerList, 0);
  dialog.Click(section::kOkButton);

  EXPECT_EQ(env_.messages(), std::vector<std::string>{});
  EXPECT_EQ(WorkFile(), DemoSectionDocument());
  EXPECT_TRUE(ParsesAsLatin1(WorkFile()));
  EXPECT_EQ(Arguments(), std::vector<std::string>{"F6"});
  // The four borings within 100 m of the line are selected.
  const auto map = document_->FocusMap();
  // The map was loaded with three selected, so a count of four shows that the action changed the
  // selection.
  EXPECT_EQ(QueryHost<host::IFeatureSelection>(map->Layer(0))
                ->SelectionSet()
                ->Count(),
            4);
}

// The number "900" must reach the delete statement, each row and the form's condition. Here ø is
// expected as the reference &#248;, not as the raw byte the section document carries.
TEST_F(DemoSampleTest, SelectionExportsTheThreeSelectedBorings) {
  EXPECT_EQ(selection::InsertSelection(context_, application_, "900"),
            selection::AfterSave::kCloseDialog);
  EXPECT_EQ(env_.messages(), std::vector<std::string>{});
  EXPECT_EQ(WorkFile(), DemoSelectionDocument());
  EXPECT_TRUE(ParsesAsLatin1(WorkFile()));
  EXPECT_EQ(Arguments(), std::vector<std::string>{"F7"});
}

}  // namespace
}  // namespace quarvik::testing

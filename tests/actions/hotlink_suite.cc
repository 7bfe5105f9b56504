// SPDX-License-Identifier: MIT
// The hotlink tool on the host under test: a press searches the map's layers
// in order, fills the first accepted layer's template from the found
// feature, and hands the document off; what each failure says and leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "action_suite.h"
#include "cases/hotlink_cases.h"
#include "host/host_query.h"
#include "hotlink/hotlink_action.h"
#include "platform/diagnostics.h"

namespace quarvik::actions {
namespace {

using cases::HotlinkCase;
using cases::HotlinkLayer;
using platform::Operation;

class HotlinkSuite : public ActionSuite {
 protected:
  void OpenLayers(const std::vector<HotlinkLayer>& layers,
                  host::Envelope extent = {0, 0, 1000, 800}) {
    std::vector<contract::SceneLayer> scene_layers;
    for (const HotlinkLayer& layer : layers) {
      if (!layer.parameters.empty()) {
        WriteParameters(layer.name, layer.parameters);
      }
      scene_layers.push_back(cases::DataLayer(
          layer.name, layer.fields,
          {{{layer.at}, layer.values}, {{{600, 200}}, layer.values}}));
    }
    contract::Scene scene = NewScene(std::move(scene_layers));
    scene.extent = extent;
    Open(scene);
  }
  void Press(cases::Press press) {
    const hotlink::HotlinkTarget target{
        host::QueryHost<host::IMxDocument>(application_->Document()),
        FocusMap()};
    hotlink::OnMouseDown(context_, application_, target, press.button,
                         press.shift, press.x, press.y);
  }
  std::string Status() const { return application_->StatusMessage(0); }
};

class HotlinkPress : public HotlinkSuite,
                     public ::testing::WithParamInterface<HotlinkCase> {};

TEST_P(HotlinkPress, LeavesItsStatusDocumentAndMessages) {
  const HotlinkCase& c = GetParam();
  if (c.comma_decimals) UseDecimalComma();
  if (c.previous != nullptr) WriteWorkFile(c.previous);
  OpenLayers(c.layers);
  Arm(c.fault);
  application_->SetStatusMessage(0, "earlier text");
  Press(c.press);

  EXPECT_EQ(Status(), c.status);
  EXPECT_EQ(env_->messages(), c.messages);
  if (c.document.empty()) {
    ExpectNothingHandedOff(c.previous);
  } else if (c.started) {
    // Bare attribute values are written as configured, not as XML.
    ExpectHandedOff("Kalvex", c.document,
                    c.document.find("= ") == std::string::npos);
  } else {
    EXPECT_EQ(WorkFile(), c.document);
    EXPECT_TRUE(env_->process_starts().empty());
  }
  if (c.line_reads >= 0) {
    EXPECT_EQ(env_->calls(Operation::kNewLineReader), c.line_reads);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HotlinkPress,
                         ::testing::ValuesIn(cases::HotlinkCases()),
                         CaseName());

TEST_F(HotlinkSuite, ShiftKeysDoNotMatter) {
  OpenLayers({cases::Borings()});
  for (int32_t shift : {1, 2, 4, 7}) {
    Press({85, 85, 1, shift});
    EXPECT_EQ(Status(), "Found something in layer 'Borings'") << shift;
  }
  EXPECT_EQ(env_->process_starts().size(), 4u);
}

TEST_F(HotlinkSuite, FirstFeatureTheHostReturnsIsUsed) {
  WriteParameters("Borings", cases::kBoringsParameters);
  Open(
      NewScene({cases::DataLayer("Borings", {"BOREHOLENO"},
                                 {{{{103, 700}}, {std::string("first")}},
                                  {{{100, 700}}, {std::string("nearest")}}})}));
  Press({});
  ExpectHandedOff("Kalvex",
                  cases::HotlinkDocument("\"JUPITER\"", "\"198\"", "\"1301\"",
                                         "\"BOREHOLENO='first'\""));
}

TEST_F(HotlinkSuite, RadiusFollowsTheVisibleExtent) {
  // A boring 4 map units right of the press point (100 300).
  const HotlinkLayer borings{"Borings",
                             {"BOREHOLENO"},
                             {std::string("a1")},
                             {104, 300},
                             cases::kBoringsParameters};
  // Zoomed in: extent 500 wide, radius 2.5; pixel (185 185) is (100 300).
  OpenLayers({borings}, {0, 0, 500, 400});
  Press({185, 185});
  EXPECT_EQ(Status(), "Nothing found.");
  // Zoomed out: extent 1000 wide, radius 5.
  OpenLayers({borings});
  Press({85, 485});
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
}

TEST_F(HotlinkSuite, MissingWorkFolderShowsErrorThenNextPressSucceeds) {
  OpenLayers({cases::Borings()});
  std::filesystem::remove_all(sandbox_.NativeWorkFolder());
  Press({});
  EXPECT_EQ(env_->messages(), std::vector<std::string>{"Path not found"});
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  EXPECT_TRUE(env_->process_starts().empty());

  std::filesystem::create_directories(sandbox_.NativeWorkFolder());
  Press({});
  ExpectHandedOff("Kalvex", cases::kBoringsDocument);
}

TEST_F(HotlinkSuite, MissingActivatorLeavesTheDocument) {
  OpenLayers({cases::Borings()});
  std::filesystem::remove(sandbox_.NativeActivator());
  Press({});
  EXPECT_EQ(WorkFile(), cases::kBoringsDocument);
  EXPECT_EQ(env_->messages(),
            std::vector<std::string>{"Could not find program Tondrake: " +
                                     ActivatorPath()});
  EXPECT_TRUE(env_->process_starts().empty());
}

// The warnings about parameter files, beside the press's outcome: a press
// that finds nothing names the file looked for in each layer without one
// (a press that hands off says nothing of them); a file saved as UTF-8 is
// told whichever line holds it.
TEST_F(HotlinkSuite, ParameterFileWarnings) {
  cases::HotlinkLayer wells = cases::Wells("");
  wells.at = {600, 600};  // away from the press
  OpenLayers({wells, cases::Borings({std::string("a1"), 12.5}, "")});
  const auto file_of = [&](int32_t index, const std::string& name) {
    const auto layer =
        host::QueryHost<host::IFeatureLayer>(FocusMap()->Layer(index));
    return platform::PathAsShown(layer->FeatureClass()->WorkspacePathName() +
                                 "\\" + name + ".lqp");
  };
  Press({});
  EXPECT_EQ(Status(), "Nothing found.");
  EXPECT_EQ(env_->warnings(),
            (std::vector<std::string>{
                "layer 'Wells' has no parameter file, so the hotlink passes "
                "it by: " +
                    file_of(0, "Wells"),
                "layer 'Borings' has no parameter file, so the hotlink passes "
                "it by: " +
                    file_of(1, "Borings")}));

  // Saved as UTF-8, the letters on the DB line.
  WriteParameters("Borings",
                  "SQLDetail=\"BOREHOLENO='&boreholeno'\"\r\n"
                  "DB=\"Br\xC3\xB8ndDB\"\r\nFormPage=\"198\"\r\n"
                  "FormRelation=\"1301\"\r\n");
  Press({});
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  EXPECT_EQ(
      std::vector<std::string>(env_->warnings().begin() + 2,
                               env_->warnings().end()),
      std::vector<std::string>{
          "the parameter file of layer 'Borings', " + file_of(1, "Borings") +
          ": the file is UTF-8, read as Windows-1252, so its letters "
          "beyond ASCII come out as \"BR\xC3\x83\xC2\xB8NDDB\" (save it "
          "in Windows-1252)"});
  // The document is Latin-1: the two letters are the file's two bytes.
  ExpectHandedOff("Kalvex",
                  cases::HotlinkDocument("\"BR\xC3\xB8NDDB\"", "\"198\"",
                                         "\"1301\"", "\"BOREHOLENO='a1'\""));
}

}  // namespace
}  // namespace quarvik::actions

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
#include "hotlink/hotlink_action.h"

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

}  // namespace
}  // namespace quarvik::actions

// SPDX-License-Identifier: MIT
#include "action_cases.h"

#include <utility>

#include "cases/hotlink_cases.h"
#include "cases/section_cases.h"
#include "cases/selection_cases.h"

namespace quarvik::testing {

// Builds the small scenes the three actions run on and the exact documents expected from them. The
// window and the extent are both 1000 by 800, so a pixel is one map unit with y flipped: the press
// at (85, 85), moved 15 each way, is pixel (100, 100) and map point (100, 700), where boring a1
// lies. Values in the layers reappear in the documents, so the two must be changed together.
contract::Scene ActionScene(std::string data_folder,
                            std::vector<contract::SceneLayer> layers) {
  contract::Scene scene;
  scene.data_folder = std::move(data_folder);
  scene.device_width = 1000;
  scene.device_height = 800;
  scene.extent = {0, 0, 1000, 800};
  scene.layers = std::move(layers);
  return scene;
}

contract::SceneLayer ActionBorings(std::vector<int64_t> selected) {
  // The template's placeholders are filled in field order; "&bor" would
  // take the start of "&boreholeno" if bor came first.
  return cases::DataLayer("Borings", {"BOREHOLENO", "com", "job", "bor"},
                          {{{{100, 700}},
                            {std::string("a1"), std::string("C1"),
                             std::string("J1"), std::string("B1")}},
                           {{{600, 200}},
                            {std::string("b2"), std::string("C2"),
                             std::string("J2"), std::string("B2")}}},
                          std::move(selected));
}

contract::SceneLayer TypedValueBorings() {
  // Each column changes type between the rows, and 70000 and 5000000000 are too large for 16 and
  // 32 bits.
  return cases::DataLayer(
      "Borings", {"com", "job", "bor"},
      {{{{100, 700}}, {int16_t{7}, true, 12.5}},
       {{{600, 200}},
        {int32_t{70000}, platform::Empty{}, int64_t{5000000000}}}},
      {1, 2});
}

// The line has a1 at its midpoint, while b2 lies 500 units below, far outside the buffer of 10.
std::vector<contract::XY> SectionLine() { return {{50, 700}, {150, 700}}; }

std::string HotlinkCaseDocument() { return cases::kBoringsDocument; }

std::string SectionCaseDocument() {
  // The company in ISO-8859-1.
  const std::string com = "N\xF8rre Geoteknik \xC6\xC5";
  // The dist value and the end points repeat kSectionValues and SectionLine.
  return cases::SectionDocument(cases::Concat(
      cases::SectionHead(com, "J-2005-17", "A1"),
      std::vector<std::string>{
          " <sec scom=\"" + com +
              "\" sjob=\"J-2005-17\" sect=\"A1\" dist=\"10\" x1=\"50\" "
              "y1=\"700\" x2=\"150\" y2=\"700\" rcode=\"2\"/>",
          " <Form FormPage=\"198\" FormRelation=\"1317\" FormWhere=\"scom='" +
              com + "' and sjob='J-2005-17' and sect='A1'\"/>"}));
}

std::string SelectionCaseDocument() {
  return cases::SelectionDocument(kSelectionNumber,
                                  cases::BoringRecords(kSelectionNumber));
}

std::string TypedSelectionCaseDocument() {
  // Row by row the text of TypedValueBorings: true is written as "True" and Empty as an empty
  // attribute.
  return cases::SelectionDocument(
      kSelectionNumber,
      {" <SelectedItems SelectionId=\"17\" com=\"7\" job=\"True\" "
       "bor=\"12.5\"/>",
       " <SelectedItems SelectionId=\"17\" com=\"70000\" job=\"\" "
       "bor=\"5000000000\"/>"});
}

}  // namespace quarvik::testing

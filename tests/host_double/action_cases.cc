// SPDX-License-Identifier: MIT
#include "action_cases.h"

#include <utility>

namespace quarvik::testing {
namespace {

constexpr char kDeclaration[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n";

std::string Document(const std::vector<std::string>& lines) {
  std::string text = kDeclaration;
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "</Kalvex>\r\n";
}

}  // namespace

LayerData ActionBorings(const std::string& workspace,
                        std::vector<int> selected) {
  LayerData layer;
  layer.name = "Borings";
  layer.workspace = workspace;
  // The template's placeholders are filled in field order; "&bor" would
  // take the start of "&boreholeno" if bor came first.
  layer.fields = {"BOREHOLENO", "com", "job", "bor"};
  layer.features = {
      {{std::string("a1"), std::string("C1"), std::string("J1"),
        std::string("B1")},
       {{100, 700}}},
      {{std::string("b2"), std::string("C2"), std::string("J2"),
        std::string("B2")},
       {{600, 200}}},
  };
  layer.selected = std::move(selected);
  return layer;
}

LayerData TypedValueBorings(const std::string& workspace) {
  LayerData layer;
  layer.name = "Borings";
  layer.workspace = workspace;
  layer.fields = {"com", "job", "bor"};
  layer.features = {
      {{int16_t{7}, true, 12.5}, {{100, 700}}},
      {{int32_t{70000}, platform::Empty{}, int64_t{5000000000}}, {{600, 200}}},
  };
  layer.selected = {0, 1};
  return layer;
}

std::vector<XY> SectionLine() { return {{50, 700}, {150, 700}}; }

std::string HotlinkCaseDocument() {
  return Document({" <DB DB=\"JUPITER\"/>",
                   " <Form FormPage=\"198\" FormRelation=\"1301\" "
                   "FormWhere=\"BOREHOLENO='a1'\"/>"});
}

std::string SectionCaseDocument() {
  // The company in ISO-8859-1.
  const std::string com = "N\xF8rre Geoteknik \xC6\xC5";
  return Document({
      " <DB DB=\"SectionDB\"/>",
      " <SQL>Delete from sec where scom=\"" + com +
          "\" and sjob=\"J-2005-17\" and sect=\"A1\"</SQL>",
      " <com com=\"" + com + "\"/>",
      " <job com=\"" + com + "\" job=\"J-2005-17\"/>",
      " <sec scom=\"" + com +
          "\" sjob=\"J-2005-17\" sect=\"A1\" dist=\"10\" x1=\"50\" y1=\"700\" "
          "x2=\"150\" y2=\"700\" rcode=\"2\"/>",
      " <Form FormPage=\"198\" FormRelation=\"1317\" FormWhere=\"scom='" + com +
          "' and sjob='J-2005-17' and sect='A1'\"/>",
  });
}

std::string SelectionCaseDocument() {
  return Document({
      " <DB DB=\"SelectionDB\"/>",
      " <SQL>Delete from Selections where Selection='17'</SQL>",
      " <Selections Selection=\"17\" Description=\"ArcGIS\"/>",
      " <SelectedItems SelectionId=\"17\" com=\"C1\" job=\"J1\" bor=\"B1\"/>",
      " <SelectedItems SelectionId=\"17\" com=\"C2\" job=\"J2\" bor=\"B2\"/>",
      " <Form FormPage=\"198\" FormRelation=\"1315\" "
      "FormWhere=\"selection='17'\"/>",
  });
}

std::string TypedSelectionCaseDocument() {
  return Document({
      " <DB DB=\"SelectionDB\"/>",
      " <SQL>Delete from Selections where Selection='17'</SQL>",
      " <Selections Selection=\"17\" Description=\"ArcGIS\"/>",
      " <SelectedItems SelectionId=\"17\" com=\"7\" job=\"True\" "
      "bor=\"12.5\"/>",
      " <SelectedItems SelectionId=\"17\" com=\"70000\" job=\"\" "
      "bor=\"5000000000\"/>",
      " <Form FormPage=\"198\" FormRelation=\"1315\" "
      "FormWhere=\"selection='17'\"/>",
  });
}

}  // namespace quarvik::testing

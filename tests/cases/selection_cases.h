// SPDX-License-Identifier: MIT
// The save behind the selection dialog: the map's layers with their
// selections, the number typed, and what the save leaves (the document
// handed off with "F7", the messages, the dialog). One table for every
// host: each suite opens the layers on its own host, types a row's text and
// presses Save.
#ifndef QUARVIK_TESTS_CASES_SELECTION_CASES_H_
#define QUARVIK_TESTS_CASES_SELECTION_CASES_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cases/scene_cases.h"

namespace quarvik::cases {

// The document a save of `number` writes around `records`.
inline std::string SelectionDocument(const std::string& n,
                                     const std::vector<std::string>& records) {
  // Each line ends in CR LF. Five lines come before the first record: the XML declaration, the
  // root tag, DB, SQL and Selections. A row whose fault counts lines depends on that, so a line
  // added here shifts the sixth line away from the first record.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n"
      " <DB DB=\"SelectionDB\"/>\r\n";
  // The number goes in as it stands, so callers pass the number as saved, not as typed: the row
  // that types "13,5" passes "14".
  text += " <SQL>Delete from Selections where Selection='" + n + "'</SQL>\r\n";
  text += " <Selections Selection=\"" + n + "\" Description=\"ArcGIS\"/>\r\n";
  // Records are complete lines apart from their line end: the caller supplies the leading blank,
  // the escaping and the same number in SelectionId. An empty record still leaves a bare CR LF,
  // and an empty list adds nothing.
  for (const std::string& record : records) text += record + "\r\n";
  // The column is spelled in lower case here but with a capital in the Delete line above; both
  // spellings are part of the expected text.
  text +=
      " <Form FormPage=\"198\" FormRelation=\"1315\" FormWhere=\"selection='" +
      n + "'\"/>\r\n";
  return text + "</Kalvex>\r\n";
}

// A layer of one point a feature, at (100 700), (101 700), ...
inline contract::SceneLayer SelectionLayer(
    std::string name, std::vector<std::string> fields,
    const std::vector<std::vector<Variant>>& features,
    std::vector<int64_t> selection) {
  // Each inner vector of values pairs with the field names by position, so both must keep the same
  // order and length.
  std::vector<SceneFeature> rows;
  for (size_t i = 0; i < features.size(); ++i) {
    // The index counts from 0 and gives only the place: the third feature lies at (102 700). The
    // ids in a selection count from 1, so that same feature is selected as 3.
    rows.push_back({{{100.0 + static_cast<double>(i), 700}}, features[i]});
  }
  return DataLayer(std::move(name), std::move(fields), std::move(rows),
                   std::move(selection));
}

// Borings with com, job and bor: C1 J1 B1, C2 J2 B2, both selected.
inline contract::SceneLayer SelectionBorings() {
  return SelectionLayer(
      "Borings", {"com", "job", "bor"},
      {{std::string("C1"), std::string("J1"), std::string("B1")},
       {std::string("C2"), std::string("J2"), std::string("B2")}},
      {1, 2});
}
// The lines expected for the layer of SelectionBorings, in feature order and without line ends,
// which SelectionDocument adds. A change to that layer's values or selection has to be made here
// too.
inline std::vector<std::string> BoringRecords(const std::string& n) {
  return {" <SelectedItems SelectionId=\"" + n +
              R"(" com="C1" job="J1" bor="B1"/>)",
          " <SelectedItems SelectionId=\"" + n +
              R"(" com="C2" job="J2" bor="B2"/>)"};
}

// One row of the record-line table: the fields of a layer, and the record
// line a feature with these values gets.
struct RecordCase {
  std::string name = {};
  // Fields and values pair by position, and the order of the fields may differ from the order of
  // the attributes in the record.
  std::vector<std::string> fields = {};
  std::vector<Variant> values = {};
  // Holds no line end; empty where the fields fit none of the record forms.
  std::string record = {};
};

// Name a failing row by its name alone.
inline void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

// The rows fix which fields win: com with job first, then loc with no, loc alone, boreholeno and
// last plantid. A form applies only when its fields are there, so com, bor, loc and no without job
// give loc="L1" no="7", and com and bor are dropped. Only bor may be missing from its form, and is
// then written as "-". Attributes follow the form's order and lower-case names, whatever the
// layer's. Each non-empty record carries the number 900, so a suite must build its lines with 900.
inline std::vector<RecordCase> RecordCases() {
  auto s = [](const char* text) { return Variant(std::string(text)); };
  return {
      {"ComJobBor",
       {"loc", "no", "com", "job", "bor", "boreholeno", "plantid"},
       {s("L1"), s("N1"), s("C"), s("J"), s("B"), s("H"), s("P")},
       R"( <SelectedItems SelectionId="900" com="C" job="J" bor="B"/>)"},
      {"ComJobWithoutBor",
       {"loc", "com", "job", "plantid"},
       {s("L1"), s("C"), s("J"), s("P")},
       R"( <SelectedItems SelectionId="900" com="C" job="J" bor="-"/>)"},
      {"ComWithoutJobFallsToLocNo",
       {"com", "bor", "loc", "no"},
       {s("C"), s("B"), s("L1"), int32_t{7}},
       R"( <SelectedItems SelectionId="900" loc="L1" no="7"/>)"},
      {"JobAndBorWithoutComFallToBoreholeNo",
       {"job", "bor", "boreholeno"},
       {s("J"), s("B"), s("H")},
       R"( <SelectedItems SelectionId="900" boreholeno="H"/>)"},
      {"NoWithoutLocFallsToPlantId",
       {"no", "plantid"},
       {int32_t{5}, int32_t{9}},
       R"( <SelectedItems SelectionId="900" plantid="9"/>)"},
      {"LocNo",
       {"no", "loc"},
       {int32_t{3}, s("L1")},
       R"( <SelectedItems SelectionId="900" loc="L1" no="3"/>)"},
      {"LocWithBoreholeNo",
       {"loc", "boreholeno"},
       {s("L1"), s("201.  123")},
       R"( <SelectedItems SelectionId="900" loc="L1"/>)"},
      {"BoreholeNo",
       {"boreholeno", "plantid"},
       {s("201.  123"), int32_t{4}},
       R"( <SelectedItems SelectionId="900" boreholeno="201.  123"/>)"},
      {"PlantId",
       {"name", "plantid"},
       {s("Works"), 12.5},
       R"( <SelectedItems SelectionId="900" plantid="12.5"/>)"},
      {"FieldNamesInAnyLetterCase",
       {"COM", "Job", "BOR"},
       {s("C"), s("J"), s("B")},
       R"( <SelectedItems SelectionId="900" com="C" job="J" bor="B"/>)"},
      {"NoneOfTheFieldsGivesAnEmptyLine",
       {"name", "depth"},
       {s("x"), int32_t{3}},
       ""},
  };
}

// The rows use designated initializers, which must follow the order of these members. Each member
// has a default, so a row names only what differs from a plain save.
struct SelectionCase {
  std::string name = {};
  // In map order, which matters: the first top-level layer with a selection is the one saved.
  std::vector<contract::SceneLayer> layers = {};
  const char* text = nullptr;  // typed before Save; null keeps "900"
  std::string document = {};   // handed off with "F7"; empty: nothing
  std::vector<std::string> messages = {};
  bool dialog_open_after = false;
  bool layout_active = false;
  // Applies both ways: typed text is read with a decimal comma, and numbers in the records are
  // written with one.
  bool comma_decimals = false;
  // Set in the rows whose save fails midway, so that a suite can see that the old text is still
  // there.
  const char* previous = nullptr;  // the work file before the save
  std::optional<Fault> fault = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SelectionCase.
inline void PrintTo(const SelectionCase& c, std::ostream* out) {
  *out << c.name;
}

// Expected when no valid layer has a selection, neither at the top level nor inside a group.
inline const char kSelectSomething[] =
    "Please select a Boring, Location or Water Works";
// Expected when a selection exists but only inside a group layer, where the save does not look for
// it.
inline const char kCouldNotFind[] = "Could not find selection";

inline std::vector<SelectionCase> SelectionCases() {
  auto s = [](const char* text) { return Variant(std::string(text)); };
  // Its only field, bor, fits no record form. That does no harm because the rows using this layer
  // end in a message before a record is expected.
  const contract::SceneLayer one_boring =
      SelectionLayer("Borings", {"bor"}, {{s("B1")}}, {});
  // Takes the layer by value, so one_boring stays unselected for the other rows. An empty name
  // keeps the layer's own.
  auto with_selection = [](contract::SceneLayer layer, std::vector<int64_t> ids,
                           std::string name = {}) {
    layer.selection = std::move(ids);
    if (!name.empty()) layer.name = std::move(name);
    return layer;
  };
  // Layer texts are UTF-8 and the document is iso-8859-1: the Danish letters become numeric
  // references (C3 98 gives &#216;), while C3 A9 becomes the single byte E9. The literal before
  // "by" is split because b is a hex digit and would be read into the escape \x85. A comma region
  // reads "13,5" as 13.5, which rounds to the even 14. The selection {3, 1} is written in feature
  // order, C1 before C3. One Null in a needed field stops the whole save, even though the feature
  // before it is complete.
  return {
      {.name = "SaveAtOnceSavesSelection900",
       .layers = {SelectionBorings()},
       .document = SelectionDocument("900", BoringRecords("900"))},
      {.name = "DanishLettersAndAmpersandInARecordOnly",
       .layers = {SelectionLayer("Borings", {"com", "job", "bor"},
                                 {{s("\xC3\x98ster & Co"),
                                   s("\xC3\x85"
                                     "by<\xC3\xA9>"),
                                   s("\xC3\xA6\"\xC3\xB8\xC3\xA5")}},
                                 {1})},
       .document = SelectionDocument(
           "900", {" <SelectedItems SelectionId=\"900\" com=\"&#216;ster "
                   "&amp; Co\" job=\"&#197;by&lt;\xE9>\" "
                   "bor=\"&#230;&quot;&#248;&#229;\"/>"})},
      {.name = "DecimalCommaOfTheRegionalSettings",
       .layers = {SelectionLayer("Works", {"plantid"}, {{12.5}}, {1})},
       .text = "13,5",
       .document = SelectionDocument(
           "14", {R"( <SelectedItems SelectionId="14" plantid="12,5"/>)"}),
       .comma_decimals = true},
      {.name = "OnlyTheFirstSelectedTopLevelLayerIsSaved",
       .layers = {SelectionLayer("Works first", {"plantid"},
                                 {{int32_t{1}}, {int32_t{2}}}, {}),
                  SelectionLayer("Borings", {"com", "job", "bor"},
                                 {{s("C1"), s("J1"), s("B1")},
                                  {s("C2"), s("J2"), s("B2")},
                                  {s("C3"), s("J3"), s("B3")}},
                                 {3, 1}),
                  GroupLayer("Group", {SelectionLayer(
                                          "Inner", {"plantid"},
                                          {{int32_t{1}}, {int32_t{2}}}, {2})}),
                  SelectionLayer("Works", {"plantid"},
                                 {{int32_t{1}}, {int32_t{2}}}, {1, 2})},
       .document = SelectionDocument(
           "900",
           {R"( <SelectedItems SelectionId="900" com="C1" job="J1" bor="B1"/>)",
            R"( <SelectedItems SelectionId="900" com="C3" job="J3" bor="B3"/>)"})},
      {.name = "NullValueLeavesThePreviousWorkFileAndStartsNothing",
       .layers = {SelectionLayer(
           "Borings", {"com", "job", "bor"},
           {{s("C1"), s("J1"), s("B1")}, {s("C2"), platform::Null{}, s("B2")}},
           {1, 2})},
       .messages = {"Invalid use of Null"},
       .previous = "previous document\r\n"},
      {.name = "NullInAFieldTheLineDoesNotNeedIsNotRead",
       .layers = {SelectionLayer(
           "Borings", {"loc", "boreholeno", "plantid"},
           {{s("L1"), platform::Null{}, platform::Null{}}}, {1})},
       .document = SelectionDocument(
           "900", {R"( <SelectedItems SelectionId="900" loc="L1"/>)"})},
      // The sixth line written is the first record line.
      {.name = "FailingWriteKeepsThePreviousDocument",
       .layers = {SelectionBorings()},
       .messages = {"Disk full"},
       .previous = "previous document\r\n",
       .fault = Fault{platform::Operation::kAppend, platform::kDiskFull, 6}},
      {.name = "PageLayoutKeepsTheDialogOpenWithItsText",
       .layers = {with_selection(one_boring, {1})},
       .text = "77",
       .messages = {"A Map must be active."},
       .dialog_open_after = true,
       .layout_active = true},
      // Maps whose selected features the save does not take.
      {.name = "NothingSelected",
       .layers = {one_boring},
       .messages = {kSelectSomething}},
      // A layer that is not valid has no selection: it counts nowhere.
      {.name = "SelectionOnABrokenLayerCountsNowhere",
       .layers = {BrokenLayer("Broken", {1})},
       .messages = {kSelectSomething}},
      {.name = "OnlyInsideAGroupLayer",
       .layers = {with_selection(one_boring, {}, "Unselected"),
                  GroupLayer("Group",
                             {with_selection(one_boring, {1}, "Inner")})},
       .messages = {kCouldNotFind}},
      {.name = "BrokenLayerBeforeAGroupLayer",
       .layers = {BrokenLayer("Broken", {1}),
                  GroupLayer("Group",
                             {with_selection(one_boring, {1}, "Inner")})},
       .messages = {kCouldNotFind}},
  };
}

}  // namespace quarvik::cases

#endif  // QUARVIK_TESTS_CASES_SELECTION_CASES_H_

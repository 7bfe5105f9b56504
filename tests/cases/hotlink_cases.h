// SPDX-License-Identifier: MIT
// The hotlink tool's presses: the map's layers with their parameter files,
// and what one press leaves (the status bar, the document handed off with
// "Kalvex", the messages). One table for every host: each suite opens the
// layers on its own host and presses at a row's pixel.
#ifndef QUARVIK_TESTS_CASES_HOTLINK_CASES_H_
#define QUARVIK_TESTS_CASES_HOTLINK_CASES_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cases/scene_cases.h"
#include "hand_off/command_document.h"

namespace quarvik::cases {

// The document for the configured values, each as the file spells it.
inline std::string HotlinkDocument(std::string_view database,
                                   std::string_view page,
                                   std::string_view relation,
                                   std::string_view filter) {
  std::string text =
      std::string(hand_off::kXmlDeclaration) + "\r\n<Kalvex>\r\n";
  if (!database.empty()) text += " <DB DB=" + std::string(database) + "/>\r\n";
  text += " <Form FormPage=" + std::string(page) +
          " FormRelation=" + std::string(relation) +
          " FormWhere=" + std::string(filter) + "/>\r\n</Kalvex>\r\n";
  return text;
}

// A parameter file with `sql_detail` as its SQLDetail line and a complete
// form request, and the document it gives for a filled `filter`.
inline std::string FormParameters(std::string_view sql_detail) {
  return "SQLDetail=" + std::string(sql_detail) +
         "\r\nFormPage=\"198\"\r\nFormRelation=\"1301\"\r\n";
}
inline std::string FormDocument(std::string_view filter) {
  return HotlinkDocument("", "\"198\"", "\"1301\"", filter);
}

inline const std::string kBoringsParameters =
    "SQLDetail=\"BOREHOLENO='&boreholeno'\"\r\n"
    "DB=\"jupiter\"\r\n"
    "FormPage=\"198\"\r\n"
    "FormRelation=\"1301\"\r\n";
inline const std::string kWellsParameters =
    "SQLDetail=\"PLANTID=&PLANTID\"\r\n"
    "DB=\"wells\"\r\n"
    "FormPage=\"200\"\r\n"
    "FormRelation=\"1400\"\r\n";
inline const std::string kBoringsDocument = HotlinkDocument(
    "\"JUPITER\"", "\"198\"", "\"1301\"", "\"BOREHOLENO='a1'\"");
inline const std::string kWellsDocument =
    HotlinkDocument("\"WELLS\"", "\"200\"", "\"1400\"", "\"PLANTID=42\"");

// A layer of points: one feature with `values` at `at`, and one with the
// same values far from every press, at (600 200).
struct HotlinkLayer {
  std::string name = {};
  std::vector<std::string> fields = {};
  std::vector<Variant> values = {};
  XY at = {100, 700};
  std::string parameters = {};  // data/<name>.lqp; empty: none
};

inline HotlinkLayer Borings(std::vector<Variant> values = {std::string("a1"),
                                                           12.5},
                            std::string parameters = kBoringsParameters) {
  return {"Borings",
          {"BOREHOLENO", "DEPTH"},
          std::move(values),
          {100, 700},
          std::move(parameters)};
}
inline HotlinkLayer Wells(std::string parameters = kWellsParameters) {
  return {
      "Wells", {"PLANTID"}, {int32_t{42}}, {101, 699}, std::move(parameters)};
}

// The press: a pixel (moved 15 right and down, (85 85) is the map point
// (100 700)), a button and the shift keys.
struct Press {
  int32_t x = 85;
  int32_t y = 85;
  int32_t button = 1;
  int32_t shift = 0;
};

struct HotlinkCase {
  std::string name = {};
  std::vector<HotlinkLayer> layers = {};
  std::string status = {};    // the status bar's pane 0 after the press
  std::string document = {};  // written, and handed off with "Kalvex"
  std::vector<std::string> messages = {};
  bool started = true;  // the activator was started after the document
  std::optional<Fault> fault = {};
  bool comma_decimals = false;
  const char* previous = nullptr;  // the work file before the press
  Press press = {};
  int line_reads = -1;  // parameter file lines read, when it matters
};

// Names a failing row by its name alone.
inline void PrintTo(const HotlinkCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<HotlinkCase> HotlinkCases() {
  const std::string found_borings = "Found something in layer 'Borings'";
  const std::string found_wells = "Found something in layer 'Wells'";
  std::vector<HotlinkCase> cases = {
      {.name = "Found",
       .layers = {Borings()},
       .status = found_borings,
       .document = kBoringsDocument},
      // A parameter file is read only for a layer whose search found a
      // feature.
      {.name = "PressAwayFromEveryFeatureFindsNothing",
       .layers = {Borings()},
       .status = "Nothing found.",
       .press = {300, 300},
       .line_reads = 0},
      {.name = "MapWithoutLayersFindsNothing", .status = "Nothing found."},
      // The reported position itself lies on the feature; the moved one is
      // about 21 pixels away, beyond the radius of 5.
      {.name = "PressIsMovedFifteenPixelsBeforeConversion",
       .layers = {Borings()},
       .status = "Nothing found.",
       .press = {100, 100}},
      {.name = "OtherButtonsClearTheStatusBar",
       .layers = {Borings()},
       .status = "",
       .press = {85, 85, 2}},
      // Wells' file once per key; Borings, with a feature under the press
      // too, is never reached.
      {.name = "FirstOfTwoLayersUnderThePressWins",
       .layers = {Wells(), Borings()},
       .status = found_wells,
       .document = kWellsDocument,
       .line_reads = 4},
      // Parameter file in Windows-1252; field values keep their case; a
      // character outside ISO-8859-1 becomes a character reference.
      {.name = "ConfiguredValuesExactly",
       .layers = {{"Borings",
                   {"BOREHOLENO"},
                   {std::string("S\xC3\xB8"
                                "borg \xE2\x82\xAC")},
                   {100, 700},
                   "SQLDetail=\"n='&BOREHOLENO'\"\r\n"
                   "DB=\"\xE6r\xF8\"\r\n"
                   "FormPage='198'\r\n"
                   "FormRelation=\"1301\" \r\n"}},
       .status = found_borings,
       .document = HotlinkDocument("\"\xC6R\xD8\"", "'198'", "\"1301\" ",
                                   "\"N='S\xF8"
                                   "borg &#8364;'\"")},
      {.name = "EmptyFormValuesLeaveTheirAttributeBare",
       .layers = {Borings({std::string("a1"), 12.5},
                          "SQLDetail=\"ALL\"\r\nFormPage=\r\n")},
       .status = found_borings,
       .document = std::string(hand_off::kXmlDeclaration) +
                   "\r\n<Kalvex>\r\n"
                   " <Form FormPage= FormRelation= FormWhere=\"ALL\"/>"
                   "\r\n</Kalvex>\r\n"},
      {.name = "TemplateWithoutPlaceholdersUpperCased",
       .layers = {Borings({std::string("a1"), 12.5},
                          FormParameters("\"all borings\"") + "DB=\r\n")},
       .status = found_borings,
       .document = FormDocument("\"ALL BORINGS\"")},
      {.name = "EmptyTemplateIsAcceptedThenReportedAsNothing",
       .layers = {Borings({std::string("a1"), 12.5},
                          "DB=\"jupiter\"\r\nFormPage=\"198\"\r\n"),
                  Wells()},
       .status = "Nothing found."},
      // Field names in lower case, one with a national letter; the file
      // spells the placeholders in yet another case (Windows-1252).
      {.name = "PlaceholderIsTheFieldNameUpperCased",
       .layers = {{"Borings",
                   {"boreholeno", "h\xC3\xB8jde"},
                   {std::string("a1"), int32_t{3}},
                   {100, 700},
                   FormParameters("\"B='&Boreholeno' AND H=&h\xF8JDE\"")}},
       .status = found_borings,
       .document = FormDocument("\"B='a1' AND H=3\"")},
      {.name = "OverlappingPlaceholdersFollowFieldOrder",
       .layers = {{"Borings",
                   {"LOC", "LOCNR"},
                   {int32_t{7}, int32_t{123}},
                   {100, 700},
                   FormParameters("\"LOC=&loc AND LOCNR=&LOCNR\"")}},
       .status = found_borings,
       .document = FormDocument("\"LOC=7 AND LOCNR=7NR\"")},
      {.name = "ValuesFollowTheRegionalSettings",
       .layers = {Borings({std::string("a1"), 12.5},
                          FormParameters("\"DEPTH=&DEPTH\""))},
       .status = found_borings,
       .document = FormDocument("\"DEPTH=12,5\""),
       .comma_decimals = true},
      // A value holding the placeholder of a later field would be filled
      // again by that field, and the request would name another record. It
      // is not inserted, so the layer is not accepted.
      {.name = "AValueIsNeverFilledAgainByALaterField",
       .layers = {{"Borings",
                   {"COM", "JOB"},
                   {std::string("&JOB"), std::string("J1")},
                   {100, 700},
                   FormParameters("\"COM='&COM' AND JOB='&JOB'\"")}},
       .status = "Nothing found."},
      {.name = "PlaceholderOfAMissingFieldRejectsTheLayer",
       .layers = {Borings({std::string("a1"), 12.5},
                          "SQLDetail=\"X=&NOSUCHFIELD\"\r\n"),
                  Wells()},
       .status = found_wells,
       .document = kWellsDocument},
      // An apostrophe keeps the placeholder in the template, which the next
      // layer then fills from its own field of that name.
      {.name = "CarriedTemplateIsFilledByTheNextLayer",
       .layers = {{"Borings",
                   {"BOREHOLENO"},
                   {std::string("O'Neil")},
                   {100, 700},
                   kBoringsParameters},
                  {"Wells",
                   {"BOREHOLENO"},
                   {std::string("w7")},
                   {101, 699},
                   "DB=\"wells\"\r\nFormPage=\"200\"\r\n"
                   "FormRelation=\"1400\"\r\n"}},
       .status = found_wells,
       .document = HotlinkDocument("\"WELLS\"", "\"200\"", "\"1400\"",
                                   "\"BOREHOLENO='w7'\"")},
      // A NULL in a field the template does not use is never converted.
      {.name = "NullInAnUnusedFieldHandsOff",
       .layers = {Borings({std::string("a1"), platform::Null{}})},
       .status = found_borings,
       .document = kBoringsDocument},
      {.name = "NullInAUsedFieldShowsErrorAndKeepsPreviousWorkFile",
       .layers = {Borings(
           {std::string("a1"), platform::Null{}},
           FormParameters("\"BOREHOLENO='&BOREHOLENO' AND D=&DEPTH\""))},
       .status = "",
       .messages = {"Invalid use of Null"},
       .previous = "previous document"},
      {.name = "UnreadableParameterFileSkipsTheLayer",
       .layers = {Borings(), Wells()},
       .status = found_wells,
       .document = kWellsDocument,
       .messages = {"Fejl i ReadLQPParameter\r\nPermission denied"},
       .fault = Fault{platform::Operation::kNewLineReader,
                      platform::kPermissionDenied, 1, "Borings.lqp"}},
      // The second read of the file is the one for DB.
      {.name = "FailedReadOfAcceptedLayerStillWritesDocument",
       .layers = {Borings()},
       .status = found_borings,
       .document =
           HotlinkDocument("", "\"198\"", "\"1301\"", "\"BOREHOLENO='a1'\""),
       .messages = {"Fejl i ReadLQPParameter\r\nDevice I/O error"},
       .fault = Fault{platform::Operation::kNewLineReader,
                      platform::kDeviceIoError, 2}},
      {.name = "FailedStartShowsDescription",
       .layers = {Borings()},
       .status = found_borings,
       .document = kBoringsDocument,
       .messages = {"Permission denied"},
       .started = false,
       .fault = Fault{platform::Operation::kStartProcess,
                      platform::kPermissionDenied}},
      {.name = "PressBeyondTheCoordinateRangeOverflows",
       .layers = {Borings()},
       .status = "",
       .messages = {"Overflow"},
       .press = {INT32_MAX - 3, 10}},
  };

  // A value that is not inserted leaves its placeholder, so the layer is
  // rejected; the walk goes on with the template as it stands.
  const struct {
    const char* name;
    const char* value;
  } rejected[] = {
      {"Apostrophe", "O'Neil"}, {"Quotes", "say \"hi\""},
      {"LessThan", "a<b"},      {"Ampersand", "a&b"},
      {"Placeholder", "&JOB"},  {"Tab", "a\tb"},
      {"LineFeed", "a\nb"},     {"CarriageReturnLineFeed", "a\r\nb"}};
  for (const auto& r : rejected) {
    const std::string value = r.value;
    cases.push_back({.name = std::string("Rejected") + r.name +
                             "ValueTheNextLayerTemplateIsAccepted",
                     .layers = {Borings({value, 12.5}), Wells()},
                     .status = found_wells,
                     .document = kWellsDocument});
    cases.push_back({.name = std::string("Rejected") + r.name +
                             "ValueWithoutANewTemplateFindsNothing",
                     .layers = {Borings({value, 12.5}),
                                Wells("DB=\"wells\"\r\nFormPage=\"200\"\r\n")},
                     .status = "Nothing found."});
    cases.push_back({.name = std::string("Rejected") + r.name +
                             "ValueInAFieldTheTemplateLacksDoesNotMatter",
                     .layers = {{"Borings",
                                 {"BOREHOLENO", "NOTE"},
                                 {std::string("a1"), value},
                                 {100, 700},
                                 kBoringsParameters}},
                     .status = found_borings,
                     .document = kBoringsDocument});
  }
  return cases;
}

}  // namespace quarvik::cases

#endif  // QUARVIK_TESTS_CASES_HOTLINK_CASES_H_

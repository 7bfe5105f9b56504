// SPDX-License-Identifier: MIT
// The warnings a user meets on their own data, as one table that every host
// runs: the command line (a "Warning:" line on standard error) and the QGIS
// plug-in (its message bar and log). Each case is a layer (mostly
// "Borings") of three points in the GeoJSON file data/borings.geojson beside
// the parameter file data/Borings.lqp, one action, what the installation
// or the map lacks, and what the user is shown.
#ifndef QUARVIK_TESTS_CASES_USER_WARNING_CASES_H_
#define QUARVIK_TESTS_CASES_USER_WARNING_CASES_H_

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvik::testing {

enum class WarnedAction { kHotlink, kSelection, kSection };

// What a case takes away from the whole installation and map.
enum class Lack {
  kNothing,
  kActivator,       // bin/Tondrake.Exe
  kWorkFolder,      // Work
  kPathInTheStore,  // the store's value Path (its key stays)
  kData,            // the layer's data file
};

struct UserWarningCase {
  const char* name;
  // The properties of features 1, 2 and 3 (JSON object members).
  const char* properties[3];
  // Borings.lqp, or "" for none.
  const char* parameters;
  WarnedAction action;
  // The hotlink presses on feature 1; the others act on these selected.
  std::vector<int> selected;
  // The selection number or the distance, as typed.
  const char* typed;
  const char* locale;
  // The one message box shown, or "".
  const char* message;
  // The one warning shown, or "" for none. In both texts "{data}" stands
  // for the data folder as the host shows paths, "{root}" for the install
  // root and "{store}" for the store file; a warning ending in "..." is
  // matched by its beginning (the rest is the host's own words).
  const char* warning;
  // The layer's name in the map.
  const char* layer = "Borings";
  Lack lack = Lack::kNothing;
};

// Where a case's texts are put in.
struct WarnedPlaces {
  std::string data;
  std::string root;
  std::string store;
};

// Names a failing row by its name alone.
inline void PrintTo(const UserWarningCase& c, std::ostream* out) {
  *out << c.name;
}

// `text` (a case's message or warning) with `places` put in.
inline std::string Placed(std::string text, const WarnedPlaces& places) {
  const std::pair<std::string_view, const std::string*> marks[] = {
      {"{data}", &places.data},
      {"{root}", &places.root},
      {"{store}", &places.store}};
  for (const auto& [mark, value] : marks) {
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value->size())) {
      text.replace(at, mark.size(), *value);
    }
  }
  return text;
}

// The warning of `c` with `places` put in.
inline std::string ExpectedWarning(const UserWarningCase& c,
                                   const WarnedPlaces& places) {
  return Placed(c.warning, places);
}

// Whether `shown` is the warning `expected` stands for (see above).
inline bool SameWarning(std::string_view expected, std::string_view shown) {
  if (expected.ends_with("...")) {
    return shown.starts_with(expected.substr(0, expected.size() - 3));
  }
  return shown == expected;
}

// The text of a store file without the value Path.
inline std::string WithoutPath(std::string store) {
  const std::string_view path = "\"Path\"=";
  const size_t at = store.find(path);
  if (at != std::string::npos) store.replace(at, path.size(), "\"Pth\"=");
  return store;
}

// Where the features lie (map units of EPSG:25832) and the map's extent.
inline constexpr double kWarnedPoints[3][2] = {
    {553000, 6204000}, {554000, 6205000}, {556000, 6203000}};
inline constexpr double kWarnedExtent[4] = {550000, 6200000, 560000, 6208000};

// The data file of a case.
inline std::string WarnedBorings(const UserWarningCase& c) {
  std::string features;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) features += ",\n";
    features += R"({"type": "Feature", "id": )" + std::to_string(i + 1) +
                R"(, "properties": {)" + c.properties[i] +
                R"(}, "geometry": {"type": "Point", "coordinates": [)" +
                std::to_string(kWarnedPoints[i][0]) + ", " +
                std::to_string(kWarnedPoints[i][1]) + "]}}";
  }
  return R"({"type": "FeatureCollection", "name": "borings", "crs": )"
         R"({"type": "name", "properties": {"name": )"
         R"("urn:ogc:def:crs:EPSG::25832"}}, "features": [)" +
         features + "]}";
}

inline const std::vector<UserWarningCase>& UserWarningCases() {
  static const std::vector<UserWarningCase> cases = {
      {"NullInAnUnusedFieldHandsOff",
       {R"("bor": "B-1", "depth": null)", R"("bor": "B-2", "depth": 2)",
        R"("bor": "B-3", "depth": 3)"},
       "SQLDetail=\"bor='&BOR'\"\r\nFormPage=\"12\"\r\nFormRelation="
       "\"130\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "",
       ""},
      {"NullInAUsedFieldIsNamed",
       {R"("bor": "B-1", "depth": null)", R"("bor": "B-2", "depth": 2)",
        R"("bor": "B-3", "depth": 3)"},
       "SQLDetail=\"bor='&BOR' and depth=&DEPTH\"\r\nFormPage=\"12\"\r\n"
       "FormRelation=\"130\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "Invalid use of Null",
       "layer 'Borings', feature 1: the field depth is NULL and the filter "
       "template uses it (&DEPTH), so the feature cannot be handed off"},
      {"ValueTheFilterCannotTake",
       {R"("bor": "O'Neil")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "SQLDetail=\"bor='&BOR'\"\r\nFormPage=\"12\"\r\nFormRelation="
       "\"130\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "",
       "layer 'Borings', feature 1: the value of the field bor holds an "
       "apostrophe ('), which the filter template cannot take, so the layer "
       "is not taken"},
      {"NullsInTheSelectionAreCounted",
       {R"("com": "C", "job": "J", "bor": "B-1")",
        R"("com": null, "job": "J", "bor": "B-2")",
        R"("com": "C", "job": null, "bor": "B-3")"},
       "",
       WarnedAction::kSelection,
       {1, 2, 3},
       "900",
       "en_US",
       "Invalid use of Null",
       "layer 'Borings', feature 2: the field com is NULL, which a record "
       "line cannot hold; 2 of the 3 selected features have a NULL in the "
       "line's fields (com, job, bor)"},
      {"LayerWithoutARecordForm",
       {R"("name": "a")", R"("name": "b")", R"("name": "c")"},
       "",
       WarnedAction::kSelection,
       {1, 3},
       "900",
       "en_US",
       "",
       "layer 'Borings' has none of the field sets a record needs (com, job "
       "and bor; com and job; loc and no; loc; boreholeno; plantid), so each "
       "selected feature is handed off as an empty line"},
      {"SelectionNumberWithAFraction",
       {R"("boreholeno": "1")", R"("boreholeno": "2")", R"("boreholeno": "3")"},
       "",
       WarnedAction::kSelection,
       {2},
       "1.5",
       "en_US",
       "",
       "the selection number \"1.5\" is read as the whole number 2: its "
       "fraction is rounded away"},
      {"DistanceWithTheGroupSeparator",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "",
       WarnedAction::kSection,
       {},
       "250,5",
       "en_US",
       "Please select exactly one object.",
       "the distance \"250,5\" holds the regional settings' group separator "
       "\",\", which the reading skips: read as 2505"},
      {"DanishDistanceWithAPoint",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "",
       WarnedAction::kSection,
       {},
       "100.5",
       "da_DK",
       "Please select exactly one object.",
       "the distance \"100.5\" holds the regional settings' group separator "
       "\".\", which the reading skips: read as 1005"},
      // Parameter files. A press that finds nothing names the file looked
      // for in each layer without one.
      {"LayerWithoutAParameterFile",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "",
       "layer 'Borings' has no parameter file, so the hotlink passes it by: "
       "{data}/Borings.lqp"},
      // QGIS names a layer of a GeoPackage after the file and the table;
      // the file named after the table is not the one looked for.
      {"LayerNamedOtherwiseThanItsTable",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "SQLDetail=\"bor='&BOR'\"\r\nFormPage=\"12\"\r\nFormRelation="
       "\"130\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "",
       "layer 'site \u2014 borings' has no parameter file, so the hotlink "
       "passes it by: {data}/site \u2014 borings.lqp (the name tried is the "
       "layer's as the map shows it, in any letter case: 'site \u2014 "
       "borings.lqp'; a file named after its table, 'borings.lqp', is not "
       "read)",
       "site \u2014 borings"},
      // The first line holds a bare LF: SQLDetail's value runs into the
      // next key, which is still read from the same line; the document
      // stays well-formed.
      {"ParameterFileWithBareLineFeeds",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "SQLDetail=\"bor='&BOR'\"\nFormPage=\"12\"\r\nFormRelation=\"130\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "",
       "the parameter file of layer 'Borings', {data}/Borings.lqp: its lines "
       "end in bare line feeds, so it reads as one line (end each line with "
       "CR LF)"},
      // Saved as UTF-8: found on the DB line, which the filter's read does
      // not ask for; the press still hands off.
      {"ParameterFileSavedAsUtf8",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "SQLDetail=\"bor='&BOR'\"\r\nDB=\"Br\xC3\xB8ndDB\"\r\nFormPage="
       "\"12\"\r\n"
       "FormRelation=\"130\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "",
       "the parameter file of layer 'Borings', {data}/Borings.lqp: the file "
       "is UTF-8, read as Windows-1252, so its letters beyond ASCII come out "
       "as \"BR\xC3\x83\xC2\xB8NDDB\" (save it in Windows-1252)"},
      // bor before bore: &BOR fills "&BORE" as B-1 and E, and the press
      // hands off that.
      {"PlaceholderThatBeginsAnother",
       {R"("bor": "B-1", "bore": 7)", R"("bor": "B-2", "bore": 8)",
        R"("bor": "B-3", "bore": 9)"},
       "SQLDetail=\"bor='&BOR' and bore=&BORE\"\r\nFormPage=\"12\"\r\n"
       "FormRelation=\"130\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "",
       "the parameter file of layer 'Borings', {data}/Borings.lqp: the "
       "placeholder &BOR (field bor) is the beginning of &BORE (field bore), "
       "so bor, earlier in the table, fills the first letters of &BORE and "
       "bore is never inserted"},
      // What the installation lacks, named with the path tried.
      {"HotlinkDocumentNotWellFormed",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "DB=\"Water & Wells\"\r\nFormPage=\"12\"\r\nFormRelation=\"130\"\r\n"
       "SQLDetail=\"bor='&BOR'\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "",
       "the work file is not well-formed XML: line 3: xmlParseEntityRef: no "
       "name"},
      {"NoActivator",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "SQLDetail=\"bor='&BOR'\"\r\nFormPage=\"12\"\r\nFormRelation="
       "\"130\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "Could not find program Tondrake: {root}\\bin\\Tondrake.Exe",
       "the Morvane installation lacks its activator: {root}/bin/Tondrake.Exe",
       "Borings",
       Lack::kActivator},
      {"NoWorkFolder",
       {R"("boreholeno": "1")", R"("boreholeno": "2")", R"("boreholeno": "3")"},
       "",
       WarnedAction::kSelection,
       {1, 2},
       "900",
       "en_US",
       "Path not found",
       "the Morvane installation lacks its Work folder: {root}/Work",
       "Borings",
       Lack::kWorkFolder},
      {"StoreWithoutPath",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "",
       WarnedAction::kSection,
       {},
       "100",
       "en_US",
       "Could not find path to Morvane in Registry - program aborted.",
       "the key HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005 has no value Path "
       "(the Morvane install root) in the settings store: {store}",
       "Borings",
       Lack::kPathInTheStore},
      // A map none of whose feature layers opens: said at the press.
      {"NoLayerOpensAtTheHotlink",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "SQLDetail=\"bor='&BOR'\"\r\nFormPage=\"12\"\r\nFormRelation="
       "\"130\"\r\n",
       WarnedAction::kHotlink,
       {},
       "",
       "en_US",
       "",
       "none of the map's 1 feature layer can be opened (the first: Borings: "
       "...",
       "Borings",
       Lack::kData},
      {"NoLayerOpensAtTheSelection",
       {R"("bor": "B-1")", R"("bor": "B-2")", R"("bor": "B-3")"},
       "",
       WarnedAction::kSelection,
       {1, 2},
       "900",
       "en_US",
       "Please select a Boring, Location or Water Works",
       "none of the map's 1 feature layer can be opened (the first: Borings: "
       "...",
       "Borings",
       Lack::kData},
  };
  return cases;
}

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_CASES_USER_WARNING_CASES_H_

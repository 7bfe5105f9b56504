// SPDX-License-Identifier: MIT
// The map document: bad input gets one clear error, and Save writes the
// document back so that a reloaded session goes on where the last ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/host.h"
#include "map_host/map_session.h"
#include "ogr_fixtures.h"
#include "support/temp_dir.h"

namespace quarvik::map_host {
namespace {

using host::IMxDocument;
using host::QueryHost;
using testing::TempDir;

// Gives each test a data folder with three borings on the line y = 10, at x = 10, 20 and 30 with
// depths 5, 15 and 25. Their feature ids are 0, 1 and 2. The tests rely on these numbers: an area
// can take in some points by x, and a filter such as "depth > 10" leaves out the first.
class MapHostDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder must exist before the layer is written into it. The documents name the file
    // relative to the folder above, as "data/borings.geojson".
    std::filesystem::create_directories(dir_.Sub("data"));
    testing::WriteLayer(dir_.Sub("data/borings.geojson"), "GeoJSON", "borings",
                        wkbPoint, {{"bor", OFTString}, {"depth", OFTInteger}},
                        {{"POINT (10 10)", {"B1", "5"}},
                         {"POINT (20 10)", {"B2", "15"}},
                         {"POINT (30 10)", {"B3", "25"}}});
  }

  // Catches the document's own error type alone. A JSON library exception that got through the
  // reader would therefore fail the test and not pass as an ordinary message.
  std::string LoadError(const std::string& json) {
    try {
      MapSession::LoadFromText(json, dir_.path().string(), "map.json");
    } catch (const MapDocumentError& e) {
      return e.what();
    }
    return "(loaded)";
  }

  TempDir dir_;
};

TEST_F(MapHostDocumentTest, BadDocumentsNameFilePathAndFault) {
  struct Case {
    // The raw strings use the delimiter json because many texts contain )" themselves, as after a
    // geometry, which would end a plain raw string early. Sources such as a.shp do not exist, and
    // need not: missing data make a layer invalid but are no error of the document, so each
    // message comes from the document's text. An omitted "focusMap" counts as 0, which is why an
    // empty "maps" is reported as "0 is outside the 0 maps".
    std::string json;
    std::string message;
  } cases[] = {
      {R"json([])json", "map.json: $: expected an object"},
      {R"json({})json", "map.json: $.maps: missing"},
      {R"json({"maps": {}})json", "map.json: $.maps: expected an array"},
      {R"json({"maps": [{"layers": [{"name": "A", "source": 5}]}]})json",
       "map.json: $.maps[0].layers[0].source: expected a string"},
      {R"json({"maps": [{"layers": [{"name": "A", "source": "a.shp",
                                     "raster": "b.tif"}]}]})json",
       "map.json: $.maps[0].layers[0]: expected exactly one of \"source\", "
       "\"raster\" or \"layers\""},
      {R"json({"maps": [{"layers": [{"name": "G", "layers": [
           {"name": "x", "source": "a.shp", "selectable": "yes"}]}]}]})json",
       "map.json: $.maps[0].layers[0].layers[0].selectable: expected true or "
       "false"},
      {R"json({"maps": [{"layers": [{"source": "a.shp",
                                     "selection": [1, 2.5]}]}]})json",
       "map.json: $.maps[0].layers[0].selection[1]: expected a whole number"},
      {R"json({"maps": [{"graphics": [{"geometry": "LINESTRNG (0 0, 1 1)"}]}]})json",
       "map.json: $.maps[0].graphics[0].geometry: unknown geometry text "
       "\"LINESTRNG (0 0, 1 1)\""},
      {R"json({"maps": [{"graphics": [{"geometry": "POINT (1 1) x"}]}]})json",
       "map.json: $.maps[0].graphics[0].geometry: unknown geometry text "
       "\"POINT (1 1) x\""},
      {R"json({"maps": [{"graphics": [{"geometry": "MULTIPOINT ((1 1))"}]}]})json",
       "map.json: $.maps[0].graphics[0].geometry: a MULTIPOINT cannot be a "
       "graphic; expected a POINT, LINESTRING, MULTILINESTRING, POLYGON or "
       "MULTIPOLYGON"},
      {R"json({"maps": [{"graphics": [{"selected": true}]}]})json",
       "map.json: $.maps[0].graphics[0].geometry: missing"},
      {R"json({"maps": [{"graphics": [{"geometry": "LINESTRING (0 0, 1 1, 2 2)",
                                       "kind": "segment"}]}]})json",
       "map.json: $.maps[0].graphics[0].kind: \"segment\" needs a LINESTRING "
       "of two points"},
      {R"json({"focusMap": 1, "maps": [{}]})json",
       "map.json: $.focusMap: 1 is outside the 1 maps"},
      {R"json({"focusMap": -1, "maps": [{}]})json",
       "map.json: $.focusMap: -1 is outside the 1 maps"},
      {R"json({"maps": []})json",
       "map.json: $.focusMap: 0 is outside the 0 maps"},
      {R"json({"maps": [{"extent": [0, 0, 0, 10]}]})json",
       "map.json: $.maps[0].extent: the extent has zero width"},
      {R"json({"maps": [{"extent": [0, 5, 10, 5]}]})json",
       "map.json: $.maps[0].extent: the extent has zero height"},
      {R"json({"maps": [{"extent": [0, 0, 10]}]})json",
       "map.json: $.maps[0].extent: expected an array of 4 numbers [xmin, "
       "ymin, xmax, ymax]"},
      {R"json({"layout": {"extent": [3, 0, 3, 1]}, "maps": [{}]})json",
       "map.json: $.layout.extent: the extent has zero width"},
      {R"json({"device": {"width": 0, "height": 10}, "maps": [{}]})json",
       "map.json: $.device.width: expected a whole number greater than 0"},
      {R"json({"activeView": "page", "maps": [{}]})json",
       "map.json: $.activeView: expected \"map\" or \"layout\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Compares the whole message, so a change of wording in the reader has to be made here too.
    EXPECT_EQ(LoadError(c.json), c.message);
  }
}

TEST_F(MapHostDocumentTest, TextThatIsNotJsonOrFilesThatAreMissing) {
  // rfind with position 0 can match at the start only, so a result of 0 means "begins with". What
  // follows the prefix is the JSON library's own text and is left open.
  EXPECT_EQ(LoadError(R"json({"maps": [)json")
                .rfind("map.json: $: not valid JSON: parse error", 0),
            0u);
  // Found by fuzzing: a number beyond a double's range escaped the reader as
  // another kind of error.
  EXPECT_EQ(LoadError("8e8888").rfind("map.json: $: not valid JSON: ", 0), 0u);
  // The same overflow deeper in a document. It is still reported at "$" and not at $.device.width,
  // because it stops the parsing before any member is looked at.
  EXPECT_EQ(LoadError(R"json({"device": {"width": 1e999}})json")
                .rfind("map.json: $: not valid JSON: ", 0),
            0u);
  // The data file exists here, so the filter is the one thing that can be at fault.
  const std::string query_error = LoadError(
      R"json({"maps": [{"layers": [{"source": "data/borings.geojson",
                                   "definitionQuery": "depth >>> 3"}]}]})json");
  EXPECT_EQ(query_error.rfind("map.json: $.maps[0].layers[0].definitionQuery: "
                              "not a valid attribute filter",
                              0),
            0u)
      << query_error;
  // GDAL points at the fault on lines of their own; the error is one line.
  EXPECT_EQ(query_error.find_first_of("\r\n"), std::string::npos)
      << query_error;
  // GDAL marks the place of a syntax error with a caret under the text, which would point at
  // nothing once the lines are joined.
  EXPECT_EQ(query_error.find('^'), std::string::npos) << query_error;

  const std::string missing = dir_.Sub("nothing.json");
  try {
    MapSession::Load(missing);
    ADD_FAILURE() << "loaded";
  } catch (const MapDocumentError& e) {
    // Load names the file by the path it was given, whereas LoadFromText uses the name passed to
    // it.
    EXPECT_EQ(std::string(e.what()), missing + ": the file does not exist");
  }
  // A folder exists, so this gets past the message for a missing file, yet it cannot be read as a
  // document. It must end in the same error type.
  EXPECT_THROW(MapSession::Load(dir_.Sub("data")), MapDocumentError);
}

TEST_F(MapHostDocumentTest, MissingDataIsABrokenLayerNotAnError) {
  // Three ways for data to be missing: no file, a file without the named table, and no raster.
  // Each layer must still stand in the map and answer to its name, so that one lost file does not
  // keep the user from the others.
  auto session = MapSession::LoadFromText(
      R"json({"maps": [{"layers": [
          {"name": "Gone", "source": "data/gone.shp"},
          {"name": "No table", "source": "data/borings.geojson", "table": "x"},
          {"name": "No raster", "raster": "data/gone.tif"}]}]})json",
      dir_.path().string(), "map.json");
  auto map =
      QueryHost<IMxDocument>(session->Application()->Document())->FocusMap();
  for (int32_t i = 0; i < map->LayerCount(); ++i) {
    EXPECT_FALSE(map->Layer(i)->Valid()) << map->Layer(i)->Name();
  }
}

TEST_F(MapHostDocumentTest, SaveAndReloadKeepSelectionsAndAddedGraphics) {
  // Each part has a purpose after the save. "custom" is a key the host does not know, "Borings"
  // starts with a selection that must be replaced, "Deep" shows just the features 1 and 2 of the
  // same file, and "Broken" has a selection that cannot be checked against data.
  const std::string original = dir_.WriteFile("map.json", R"json({
  "device": {"width": 1000, "height": 1000},
  "custom": {"kept": [1, 2]},
  "maps": [{
    "name": "Layers",
    "extent": [0, 0, 100, 100],
    "layers": [
      {"name": "Borings", "source": "data/borings.geojson", "selection": [2]},
      {"name": "Deep", "source": "data/borings.geojson",
       "definitionQuery": "depth > 10"},
      {"name": "Broken", "source": "data/gone.shp", "selection": [5, 1]}
    ],
    "graphics": [
      {"geometry": "LINESTRING (5 10, 25 10)", "selected": true}
    ]
  }]
})json");
  auto session = MapSession::Load(original);
  auto application = session->Application();
  auto map = QueryHost<IMxDocument>(application->Document())->FocusMap();

  // What the section action does: buffer the selected line, draw the area
  // as a hollow outline, select inside it.
  auto line = QueryHost<host::IGraphicsContainerSelect>(map)
                  ->SelectedElement(0)
                  ->Geometry();
  auto element = application->NewPolygonElement();
  // The area reaches one unit to each side of the line: y from 9 to 11 and x from about 4 to 26.
  // The borings at x = 10 and 20 lie inside, the one at x = 30 outside.
  element->SetGeometry(line->Buffer(1));
  auto symbol = application->NewSimpleFillSymbol();
  // This style is written to the document as "hollow", which the saved graphics are checked for
  // below.
  symbol->SetStyle(1);
  QueryHost<host::IFillShapeElement>(element)->SetSymbol(symbol);
  QueryHost<host::IGraphicsContainer>(map)->AddElement(element, 0);
  auto environment = application->NewSelectionEnvironment();
  environment->SetAreaSelectionMethod(8);
  // Replaces the selection from the document: feature 2 at x = 30 is dropped and 0 and 1 are
  // taken. "Deep" gives only feature 1, because its filter hides feature 0 with depth 5. That
  // makes 2 + 1 = 3; the two ids of "Broken" are not counted.
  map->SelectByShape(element->Geometry(), *environment, false);
  EXPECT_EQ(map->SelectionCount(), 3);  // Borings 0, 1; Deep 1

  const std::string saved = dir_.Sub("saved.json");
  session->Save(saved);
  const auto json = nlohmann::ordered_json::parse(TempDir::ReadFile(saved));
  const auto& layers = json["maps"][0]["layers"];
  EXPECT_EQ(layers[0]["selection"], nlohmann::ordered_json::parse("[0, 1]"));
  EXPECT_EQ(layers[1]["selection"], nlohmann::ordered_json::parse("[1]"));
  // The layer's data could not be opened, so its ids are written back as they were, even in their
  // order 5, 1. Dropping them would lose the selection for the day the file is back.
  EXPECT_EQ(layers[2]["selection"], nlohmann::ordered_json::parse("[5, 1]"));
  EXPECT_EQ(json["custom"],
            nlohmann::ordered_json::parse(R"json({"kept": [1, 2]})json"));
  const auto& graphics = json["maps"][0]["graphics"];
  // The lines below index both graphics, so the test must stop if the second is missing.
  ASSERT_EQ(graphics.size(), 2u);
  // The line was not changed, and its text comes back character for character.
  EXPECT_EQ(graphics[0]["geometry"], "LINESTRING (5 10, 25 10)");
  EXPECT_EQ(graphics[1]["kind"], "polygon");
  EXPECT_EQ(graphics[1]["symbol"], "hollow");
  // Only the beginning is checked, as the outline's corner points depend on how the buffer is
  // built. The exact coordinates are covered by the round trip at the end.
  EXPECT_EQ(graphics[1]["geometry"].get<std::string>().rfind("POLYGON ((", 0),
            0u);

  // Saving again gives the same text; the original file is untouched.
  session->Save(dir_.Sub("again.json"));
  EXPECT_EQ(TempDir::ReadFile(dir_.Sub("again.json")),
            TempDir::ReadFile(saved));
  // The added outline belongs to the session and to the files it was saved to. The document it was
  // loaded from still has its single graphic.
  EXPECT_EQ(
      nlohmann::json::parse(TempDir::ReadFile(original))["maps"][0]["graphics"]
          .size(),
      1u);

  // The reloaded session shows the selections and the outline.
  auto reloaded = MapSession::Load(saved);
  auto again =
      QueryHost<IMxDocument>(reloaded->Application()->Document())->FocusMap();
  // The same three features as before, now from the ids in the file and not from a search by area.
  EXPECT_EQ(again->SelectionCount(), 3);
  auto graphics_again = QueryHost<host::IGraphicsContainerSelect>(again);
  // The file holds two graphics but one selected: the line kept its mark, and the outline was
  // added without being selected.
  EXPECT_EQ(graphics_again->ElementSelectionCount(), 1);
  reloaded->Save(dir_.Sub("third.json"));
  const auto third =
      nlohmann::ordered_json::parse(TempDir::ReadFile(dir_.Sub("third.json")));
  // The outline's coordinates have gone from text to numbers and back. Equality here shows that
  // the text keeps enough digits, so repeated saving does not let a shape drift.
  EXPECT_EQ(third["maps"][0]["graphics"], graphics);  // exact round trip
}

TEST_F(MapHostDocumentTest, SavingElsewhereKeepsTheDataReachable) {
  const std::string original =
      dir_.WriteFile("map.json",
                     R"json({"maps": [{"extent": [0, 0, 100, 100], "layers": [
          {"name": "Borings", "source": "data/borings.geojson"}]}]})json");
  // The target folder is made by the test, since Save does not create folders, as the last check
  // shows. It lies two levels below the data's parent, hence the two "../" in the expected source.
  std::filesystem::create_directories(dir_.Sub("out/deeper"));
  const std::string moved = dir_.Sub("out/deeper/map.json");
  MapSession::Load(original)->Save(moved);
  const auto json = nlohmann::json::parse(TempDir::ReadFile(moved));
  // A relative source is rewritten to be relative to the new file. Left as "data/borings.geojson"
  // it would point into out/deeper, where there is no data.
  EXPECT_EQ(json["maps"][0]["layers"][0]["source"],
            "../../data/borings.geojson");
  // The original had no "selection" key; saving writes an empty array for a layer with nothing
  // selected.
  EXPECT_EQ(json["maps"][0]["layers"][0]["selection"], nlohmann::json::array());
  auto reloaded = MapSession::Load(moved);
  // The layer opens from the new place, so the rewritten path is also resolved against the folder
  // of the document that was loaded.
  EXPECT_TRUE(QueryHost<IMxDocument>(reloaded->Application()->Document())
                  ->FocusMap()
                  ->Layer(0)
                  ->Valid());
  EXPECT_THROW(reloaded->Save(dir_.Sub("no/such/folder/map.json")),
               MapDocumentError);
}

}  // namespace
}  // namespace quarvik::map_host

namespace quarvik::map_host {
namespace {

// No password of a connection string is shown: not in a warning, not in the
// description of the map.
TEST(MaskedSourceTest, ALayerThatDoesNotOpenShowsNoPassword) {
  TempDir dir;
  // A PostgreSQL host that is an absolute path names a folder with a Unix socket. This one does
  // not exist, so the connection fails without reaching the network, and the layer is left with a
  // source and a reason that could both repeat the connection string.
  const auto session = MapSession::LoadFromText(
      R"({"maps": [{"extent": [0, 0, 10, 10], "layers": [{"name": "Db",)"
      R"( "source": "PG:dbname=gis host=)" +
          dir.Sub("no-server") +
          R"( password=secret", "table": "borings"}]}]})",
      dir.path().string(), "map.json");
  for (const std::string& warning : session->Warnings()) {
    EXPECT_EQ(warning.find("secret"), std::string::npos) << warning;
  }
  const std::vector<MapDescription> maps = session->Describe();
  // at() throws when there is no map, and the check of the size guards the indexing of the layer
  // below.
  ASSERT_EQ(maps.at(0).layers.size(), 1u);
  EXPECT_FALSE(maps[0].layers[0].valid);
  EXPECT_EQ(maps[0].layers[0].source.find("secret"), std::string::npos);
  // The password's value is replaced and its key kept, so a reader still sees that the source has
  // one.
  EXPECT_NE(maps[0].layers[0].source.find("password=***"), std::string::npos);
  // The reason may carry text from the database driver, which can quote the connection string, so
  // it is checked apart from the source.
  EXPECT_EQ(maps[0].layers[0].reason.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace quarvik::map_host

namespace quarvik::map_host {
namespace {

// Layers whose data cannot be opened are warned of, each with its JSON path
// and GDAL's reason, and described with that reason; the document loads.
TEST(DocumentWarningsTest, LayersThatDoNotOpenUnknownKeysAndMissingIds) {
  TempDir dir;
  // One feature with id 0 in a table named b. The ids and table names in the expected warnings
  // follow from this.
  testing::WriteLayer(dir.Sub("b.geojson"), "GeoJSON", "b", wkbPoint,
                      {{"bor", OFTString}}, {{"POINT (1 1)", {"B1"}}});
  const auto session = MapSession::LoadFromText(
      R"({"maps": [{"extent": [0, 0, 10, 10], "layers": [)"
      R"({"name": "R", "raster": "none.tif"},)"
      R"({"name": "B", "source": "b.geojson", "table": "zz"},)"
      R"({"name": "Ok", "source": "b.geojson", "selection": [0, 9],)"
      R"( "definitionQuerry": "bor = 'B1'"}]}]})",
      dir.path().string(), "map.json");
  // Calling Warnings() is enough to get the faults that show only when data are opened, such as a
  // missing table. LoadWarnings() in the next test leaves those out.
  const std::vector<std::string>& warnings = session->Warnings();
  ASSERT_EQ(warnings.size(), 4u);
  // Checked by its beginning, since the reason after the colon comes from GDAL. The next check
  // looks for the part of it that helps the user.
  EXPECT_EQ(warnings[0].rfind("map.json: $.maps[0].layers[0]: layer 'R' is "
                              "not valid: cannot open none.tif: ",
                              0),
            0u)
      << warnings[0];
  EXPECT_NE(warnings[0].find("No such file or directory"), std::string::npos);
  EXPECT_EQ(warnings[1],
            "map.json: $.maps[0].layers[1]: layer 'B' is not valid: cannot "
            "open b.geojson table zz: it has no table \"zz\" (it has b)");
  // The misspelt key is ignored, so layer "Ok" has no filter. It is still valid, and the spelling
  // that comes closest is offered.
  EXPECT_EQ(warnings[2],
            "map.json: $.maps[0].layers[2].definitionQuerry: unknown key, "
            "ignored (did you mean \"definitionQuery\"?)");
  EXPECT_EQ(warnings[3],
            "map.json: $.maps[0].layers[2].selection: the data have no "
            "feature 9 (left out of the selection)");
  const std::vector<MapDescription> maps = session->Describe();
  EXPECT_NE(maps[0].layers[0].reason.find("none.tif"), std::string::npos);
  EXPECT_EQ(maps[0].layers[1].reason, "it has no table \"zz\" (it has b)");
  EXPECT_TRUE(maps[0].layers[2].valid);
  // Of the ids 0 and 9 the data have just 0, so one feature stays selected; an unknown id does not
  // cost the layer the rest of its selection.
  EXPECT_EQ(maps[0].layers[2].selected_count, 1);
}

// The warnings at load cost no data set: the document's own and a layer
// whose data file does not exist. A layer whose data exist warns when it
// is first opened.
TEST(DocumentWarningsTest, AtLoadOnlyWhatNeedsNoDataSet) {
  TempDir dir;
  testing::WriteLayer(dir.Sub("b.geojson"), "GeoJSON", "b", wkbPoint,
                      {{"bor", OFTString}}, {{"POINT (1 1)", {"B1"}}});
  // The first layer's file exists but lacks the table, which only opening it can show. The second
  // has no file, which a look at the disk shows. The third has one fault of each kind: a misspelt
  // key, seen in the document, and the id 9, seen in the data.
  const auto session = MapSession::LoadFromText(
      R"({"maps": [{"extent": [0, 0, 10, 10], "layers": [)"
      R"({"name": "B", "source": "b.geojson", "table": "zz"},)"
      R"({"name": "Gone", "source": "gone.gpkg"},)"
      R"({"name": "Ok", "source": "b.geojson", "selection": [0, 9],)"
      R"( "selectible": true}]}]})",
      dir.path().string(), "map.json");
  const std::vector<std::string> at_load = session->LoadWarnings();
  // Just the missing file and the misspelt key. A count of four here would mean that loading had
  // opened the data sets.
  ASSERT_EQ(at_load.size(), 2u);
  EXPECT_EQ(at_load[0].rfind("map.json: $.maps[0].layers[1]: layer 'Gone' is "
                             "not valid: cannot open gone.gpkg: ",
                             0),
            0u)
      << at_load[0];
  EXPECT_EQ(at_load[1],
            "map.json: $.maps[0].layers[2].selectible: unknown key, ignored "
            "(did you mean \"selectable\"?)");
  // What LoadWarnings() returned is not new any more, so it is not handed out a second time.
  EXPECT_TRUE(session->TakeNewWarnings().empty());

  // Opening the layers brings theirs, each once.
  session->Describe();
  const std::vector<std::string> opened = session->TakeNewWarnings();
  // The two warnings from load are not repeated; these are the ones that needed the data, in the
  // order of the layers.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0],
            "map.json: $.maps[0].layers[0]: layer 'B' is not valid: cannot "
            "open b.geojson table zz: it has no table \"zz\" (it has b)");
  EXPECT_EQ(opened[1],
            "map.json: $.maps[0].layers[2].selection: the data have no "
            "feature 9 (left out of the selection)");
}

}  // namespace
}  // namespace quarvik::map_host

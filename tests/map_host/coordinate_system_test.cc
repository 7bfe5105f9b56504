// SPDX-License-Identifier: MIT
// Coordinate systems on the embedded host: the "srs" texts of a map
// document, the systems its layers get from their data or their key, the
// warnings of a layer without one, what `layers` is told, and the
// distance check of a section.
#include "map_host/coordinate_system.h"

#include <gdal_priv.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/distance_check.h"
#include "map_host/map_session.h"
#include "ogr_fixtures.h"
#include "support/temp_dir.h"

namespace quarvik::map_host {
namespace {

using ::testing::HasSubstr;

using testing::WritePoints;

// Each test gets its own fixture object, so these files are written anew for it into its own
// temporary folder. They come in four kinds: projected data, geographic data, data that name no
// system, and GeoJSON that leaves its system unsaid.
class CoordinateSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePoints(dir_.Sub("utm.gpkg"), "utm", "EPSG:25832",
                {{553000, 6204000}, {554000, 6205000}});
    // These degrees lie in the same area as the metres in utm.gpkg (9.85 55.98 is close to 553000
    // 6204000 in zone 32), so a transformed extent can be checked against known numbers.
    WritePoints(dir_.Sub("wgs.gpkg"), "wgs", "EPSG:4326",
                {{9.85, 55.98}, {9.87, 55.99}});
    WritePoints(dir_.Sub("none.gpkg"), "none", "", {{553000, 6204000}});
    // The coordinates are metres although the file has no "crs" member. 553000 cannot be a
    // longitude, which is what the warning about "not degrees" needs.
    dir_.WriteFile("plain.geojson",
                   R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {}, "geometry":
       {"type": "Point", "coordinates": [553000, 6204000]}}]})");
  }

  // Puts the members into a document of one map. They follow a comma after the extent, so they
  // must be non-empty and valid as JSON members. Relative sources are found in the temporary
  // folder; "map.json" is just the name that messages begin with, and no such file is written.
  std::unique_ptr<MapSession> Load(const std::string& map_members) {
    return MapSession::LoadFromText(
        R"({"maps": [{"extent": [0, 0, 10, 10], )" + map_members + "}]}",
        dir_.path().string(), "map.json");
  }

  // Gives the error's text, or "(loaded)" when there was none, so that a comparison which fails
  // shows what happened. An exception of another type is not caught here and fails the test.
  std::string LoadError(const std::string& map_members) {
    try {
      Load(map_members);
    } catch (const MapDocumentError& error) {
      return error.what();
    }
    return "(loaded)";
  }

  testing::TempDir dir_;
};

TEST_F(CoordinateSystemTest, SrsTextsOgrTakes) {
  OGRSpatialReference wkt_source;
  wkt_source.importFromEPSG(25832);
  char* wkt = nullptr;
  wkt_source.exportToWkt(&wkt);
  // GDAL allocates the text and the caller must release it with CPLFree, so it is copied into a
  // string first. The PROJJSON below is handled the same way.
  const std::string wkt_text = wkt;
  CPLFree(wkt);
  char* projjson = nullptr;
  wkt_source.exportToPROJJSON(&projjson, nullptr);
  const std::string projjson_text = projjson;
  CPLFree(projjson);
  // Four spellings of one system must give the same code and title, so nothing that follows may
  // depend on how the system was written.
  for (const std::string& text :
       {std::string("EPSG:25832"), wkt_text, projjson_text,
        std::string("urn:ogc:def:crs:EPSG::25832")}) {
    // The WKT and PROJJSON texts are long; their first 40 characters are enough to tell the cases
    // apart.
    SCOPED_TRACE(text.substr(0, 40));
    std::string error;
    SpatialRef srs = ReadCoordinateSystem(text, false, &error);
    ASSERT_TRUE(srs) << error;
    EXPECT_EQ(SystemCode(srs.get()), "EPSG:25832");
    EXPECT_EQ(SystemTitle(srs.get()), "EPSG:25832 (ETRS89 / UTM zone 32N)");
  }
  // Longitude first, as the data hold it.
  SpatialRef wgs = ReadCoordinateSystem("EPSG:4326", false, nullptr);
  ASSERT_TRUE(wgs);
  // The first data value (x, longitude) is axis 2 of EPSG:4326 and the second is axis 1, because
  // that system defines latitude first. With the mapping {1, 2}, longitudes would be read as
  // latitudes in every transformation.
  EXPECT_EQ(wgs->GetDataAxisToSRSAxisMapping(), (std::vector<int>{2, 1}));
}

TEST_F(CoordinateSystemTest, BadSrsFailsTheDocumentAtItsPath) {
  struct Case {
    std::string members;
    // Looked for as a part of the error, so an entry may stop where the text after it does not
    // matter.
    std::string message;
  } cases[] = {
      {R"("srs": "EPSG:999999")",
       "map.json: $.maps[0].srs: not a coordinate "
       "system: \"EPSG:999999\""},
      {R"("srs": 25832)", "map.json: $.maps[0].srs: expected a string"},
      {R"("srs": "")", "map.json: $.maps[0].srs: not a coordinate system"},
      // Neither a file nor the network is reached for a text.
      {R"("srs": "/etc/hostname")",
       "map.json: $.maps[0].srs: not a "
       "coordinate system"},
      {R"("srs": "http://127.0.0.1:9/crs")",
       "map.json: $.maps[0].srs: not a coordinate system"},
      {R"("layers": [{"source": "none.gpkg", "srs": "no such system"}])",
       "map.json: $.maps[0].layers[0].srs: not a coordinate system: \"no such "
       "system\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    EXPECT_THAT(LoadError(c.members), HasSubstr(c.message));
  }
}

TEST_F(CoordinateSystemTest, MapSystemGivenOrFirstValidFeatureLayers) {
  // The search goes through the layers in document order and down into groups: in the second case
  // the group's wgs.gpkg comes before utm.gpkg, so EPSG:4326 is found first. A layer's own "srs"
  // key counts too when its data name no system, but `given` stays false, for it tells only of the
  // map's own key.
  struct Case {
    std::string members;
    std::string srs;
    bool given;
  } cases[] = {
      {R"("srs": "EPSG:3857", "layers": [{"source": "utm.gpkg"}])",
       "EPSG:3857 (WGS 84 / Pseudo-Mercator)", true},
      // A layer that is not valid, and a group, are passed over.
      {R"("layers": [{"source": "missing.gpkg"},
                     {"name": "G", "layers": [{"source": "wgs.gpkg"}]},
                     {"source": "utm.gpkg"}])",
       "EPSG:4326 (WGS 84)", false},
      {R"("layers": [{"source": "none.gpkg"}])", "", false},
      {R"("layers": [{"source": "none.gpkg", "srs": "EPSG:25832"}])",
       "EPSG:25832 (ETRS89 / UTM zone 32N)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    auto session = Load(c.members);
    const auto maps = session->Describe();
    // The checks below index the first map, so the test must stop here if there is none.
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].srs, c.srs);
    EXPECT_EQ(maps[0].srs_given, c.given);
  }
}

TEST_F(CoordinateSystemTest, LayersTellTheirSystemAndExtentInTheMaps) {
  auto session = Load(R"("srs": "EPSG:25832", "layers": [
      {"source": "utm.gpkg"}, {"source": "wgs.gpkg"}, {"source": "none.gpkg"},
      {"source": "none.gpkg", "srs": "EPSG:4326"}])");
  // A copy, so it stays valid after the value returned by Describe() is gone.
  const auto layers = session->Describe()[0].layers;
  ASSERT_EQ(layers.size(), 4u);
  EXPECT_EQ(layers[0].srs, "EPSG:25832");
  ASSERT_TRUE(layers[0].extent);
  // The layer is already in the map's system, so its corners are expected back exactly as written,
  // with no tolerance.
  EXPECT_EQ(*layers[0].extent,
            (std::array<double, 4>{553000, 6204000, 554000, 6205000}));
  EXPECT_EQ(layers[1].srs, "EPSG:4326");
  ASSERT_TRUE(layers[1].extent);
  // 9.85 55.98 lies near 553 km east, 6204 km north in zone 32.
  EXPECT_NEAR((*layers[1].extent)[0], 553150, 1000);
  // One kilometre leaves room for the corners' movement under the projection, while swapped axes
  // or degrees left as they are would miss by far.
  EXPECT_NEAR((*layers[1].extent)[1], 6204500, 1000);
  EXPECT_GT((*layers[1].extent)[2], (*layers[1].extent)[0]);
  EXPECT_EQ(layers[2].srs, "");
  ASSERT_TRUE(layers[2].extent);
  // Without a system the coordinates count as the map's, so 553000 comes back unchanged.
  EXPECT_EQ((*layers[2].extent)[0], 553000);
  EXPECT_EQ(layers[3].srs, "EPSG:4326");
}

TEST_F(CoordinateSystemTest, WarningsOfLayersWithoutAUsableSystem) {
  struct Case {
    std::string members;
    // The expected warnings in their order; their number must match exactly, but each need only be
    // contained in the real one. That lets the last case end at "site grid: ", where the reason
    // follows. plain.geojson brings two: first its WGS 84 is dropped, then it is treated like data
    // without a system. A "srs" key on that layer settles both, so nothing is said.
    std::vector<std::string> warnings;
  } cases[] = {
      {R"("srs": "EPSG:25832", "layers": [{"name": "N", "source": "none.gpkg"}])",
       {"map.json: $.maps[0].layers[0]: layer 'N' has no coordinate system "
        "(its data name none; give it \"srs\"): taken to be in the map's, "
        "EPSG:25832 (ETRS89 / UTM zone 32N)"}},
      // No system anywhere: everything in map units, nothing to say.
      {R"("layers": [{"name": "N", "source": "none.gpkg"}])", {}},
      {R"("layers": [{"name": "N", "source": "none.gpkg", "srs": "EPSG:25832"}])",
       {}},
      // GeoJSON without "crs" says WGS 84 whatever it holds.
      {R"("srs": "EPSG:25832", "layers": [{"name": "P", "source": "plain.geojson"}])",
       {"map.json: $.maps[0].layers[0]: layer 'P': its data say EPSG:4326 "
        "(WGS 84), a geographic coordinate system, but its coordinates are "
        "not degrees: taken to be in the map's coordinate system (give it "
        "\"srs\")",
        "map.json: $.maps[0].layers[0]: layer 'P' has no coordinate system "
        "(its data name none; give it \"srs\"): taken to be in the map's, "
        "EPSG:25832 (ETRS89 / UTM zone 32N)"}},
      {R"("layers": [{"name": "P", "source": "plain.geojson", "srs": "EPSG:25832"}])",
       {}},
      // Data with a system of their own keep it.
      {R"("layers": [{"name": "U", "source": "utm.gpkg", "srs": "EPSG:4326"}])",
       {"map.json: $.maps[0].layers[0]: layer 'U': its data have their own "
        "coordinate system EPSG:25832 (ETRS89 / UTM zone 32N); its \"srs\" "
        "EPSG:4326 (WGS 84) is not used"}},
      {R"("srs": "LOCAL_CS[\"site grid\",UNIT[\"metre\",1]]",
          "layers": [{"name": "U", "source": "utm.gpkg"}])",
       {"map.json: $.maps[0].layers[0]: layer 'U' is left out of searches and "
        "selections: its coordinate system EPSG:25832 (ETRS89 / UTM zone 32N) "
        "cannot be transformed from the map's site grid: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    auto session = Load(c.members);
    const auto& warnings = session->Warnings();
    // The loop below indexes both lists by the same number, so different lengths must end the test
    // first.
    ASSERT_EQ(warnings.size(), c.warnings.size())
        << (warnings.empty() ? "" : warnings[0]);
    for (size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_THAT(warnings[i], HasSubstr(c.warnings[i]));
    }
  }
}

TEST_F(CoordinateSystemTest, SectionDistanceWarning) {
  struct Case {
    // Goes into the JSON text as it stands, so quotes inside it need a backslash that survives the
    // C++ literal. This is why the local grid is written with three backslashes before each quote.
    std::string srs;
    // The factor is taken at the line's centre. In the second case x is about 320 km from the
    // central meridian at 500000, which gives roughly 0.9996 * (1 + 320² / (2 * 6371²)) = 1.0009,
    // well within 1 %.
    std::string line;
    std::string warning;  // "" for none
  } cases[] = {
      {"EPSG:25832", "LINESTRING (553000 6204000, 554000 6205000)", ""},
      // Near the zone's edge the scale factor is still within 1 %.
      {"EPSG:25832", "LINESTRING (180000 6204000, 181000 6205000)", ""},
      // Web Mercator at 56 degrees north: 1/cos(56).
      {"EPSG:3857", "LINESTRING (1096000 7555000, 1097000 7556000)",
       "the section is made in EPSG:3857 (WGS 84 / Pseudo-Mercator), whose "
       "scale factor at the line's centre is 1.78"},
      {"EPSG:4326", "LINESTRING (9.8 55.9, 9.9 56)",
       "the section is made in EPSG:4326 (WGS 84), a geographic coordinate "
       "system: its coordinates and its distance are in degrees, not metres "
       "on the ground"},
      // A system in US feet is distance-true where it is meant for.
      {"EPSG:2263", "LINESTRING (980000 200000, 990000 210000)", ""},
      // A local grid cannot be told: no warning.
      {"LOCAL_CS[\\\"grid\\\",UNIT[\\\"metre\\\",1]]", "LINESTRING (0 0, 1 1)",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.srs);
    // The graphic is marked as selected because the check measures at the selected line; without
    // one there is no warning, as the last line of the test shows.
    auto session =
        Load(R"("srs": ")" + c.srs + R"(", "graphics": [{"geometry": ")" +
             c.line + R"(", "selected": true}])");
    const auto warning = session->SectionDistanceWarning();
    if (c.warning.empty()) {
      // The text after << is evaluated only when the check fails, that is when a warning exists,
      // so an empty optional is not dereferenced.
      EXPECT_FALSE(warning) << *warning;
    } else {
      ASSERT_TRUE(warning);
      EXPECT_THAT(*warning, HasSubstr(c.warning));
    }
  }
  // No line selected: nothing to measure at.
  EXPECT_FALSE(Load(R"("srs": "EPSG:3857")")->SectionDistanceWarning());
}

// The arithmetic on a sphere, where Mercator's scale factor is 1/cos(lat)
// and an equirectangular system's along the parallel is 1/cos(lat) too.
TEST(DistanceCheckTest, ScaleFactorOfKnownProjections) {
  // Any radius would do, as long as semi_major and the projection use the same one: it cancels out
  // of the ratio of map distance to ground distance.
  constexpr double kRadius = 6371000;
  constexpr double kPi = 3.14159265358979323846;
  host::ProjectedSystem mercator;
  mercator.semi_major = kRadius;
  // Takes degrees and gives map units. An empty result means that the point cannot be projected,
  // which the failing system below makes use of. lat * kPi / 360 is half the latitude in radians,
  // as Mercator's formula needs it.
  mercator.forward = [](double lon, double lat) {
    return std::optional<std::pair<double, double>>(
        {kRadius * lon * kPi / 180,
         kRadius * std::log(std::tan(kPi / 4 + lat * kPi / 360))});
  };
  // From the equator to far north the expected factors are 1, 1.155, 1.788 and 2.924, so a factor
  // that ignored the latitude could pass for the first value only.
  for (double lat : {0.0, 30.0, 56.0, 70.0}) {
    SCOPED_TRACE(lat);
    const auto factor = host::ScaleFactorAt(mercator, 10, lat);
    ASSERT_TRUE(factor);
    EXPECT_NEAR(*factor, 1 / std::cos(lat * kPi / 180), 1e-6);
  }
  // Copies the radius and replaces just the projection, so the missing factor can come from
  // nothing but the failed call.
  host::ProjectedSystem failing = mercator;
  failing.forward = [](double, double) {
    return std::optional<std::pair<double, double>>();
  };
  EXPECT_FALSE(host::ScaleFactorAt(failing, 10, 56));
  // Factors of 1.009 and 0.991 are less than 1 % off and stay silent in both directions, as does
  // an unknown factor. 0.98 is 2 % off and is warned of; the length on the ground is its inverse,
  // 1 / 0.98 = 1.02 m for each map unit.
  EXPECT_FALSE(host::DistanceWarning("X", false, 1.009));
  EXPECT_FALSE(host::DistanceWarning("X", false, 0.991));
  EXPECT_FALSE(host::DistanceWarning("X", false, std::nullopt));
  EXPECT_EQ(host::DistanceWarning("X", false, 0.98).value_or(""),
            "the section is made in X, whose scale factor at the line's "
            "centre is 0.98: its coordinates and its distance are in map "
            "units, not metres on the ground (1 map unit is 1.02 m there)");
}

}  // namespace
}  // namespace quarvik::map_host

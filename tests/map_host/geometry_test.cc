// SPDX-License-Identifier: MIT
// Geometry of the embedded host: kinds, vertex lists and buffers of
// polylines of several parts, line segments, polygons and points.
#include "map_host/geometry.h"

#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "map_host/map_session.h"
#include "platform/error.h"

namespace quarvik::map_host {
namespace {

using Vertices = std::vector<std::pair<double, double>>;

// The selected graphics of a map holding `graphics` (JSON objects).
std::vector<std::shared_ptr<host::IGeometry>> Graphics(
    std::unique_ptr<MapSession>& session, const std::string& graphics) {
  // The session goes into the caller's variable so that it outlives this function and the
  // geometries can be used while the caller keeps it.
  session = MapSession::LoadFromText(
      R"json({"maps": [{"extent": [0, 0, 100, 100], "graphics": [)json" +
          graphics + "]}]}",
      ".", "map.json");
  auto map =
      host::QueryHost<host::IMxDocument>(session->Application()->Document())
          ->FocusMap();
  auto selected = host::QueryHost<host::IGraphicsContainerSelect>(map);
  // Only graphics marked "selected" come back. The tests match results by index, so they rely on
  // the selection keeping the order of the JSON.
  std::vector<std::shared_ptr<host::IGeometry>> result;
  for (int32_t i = 0; i < selected->ElementSelectionCount(); ++i) {
    result.push_back(selected->SelectedElement(i)->Geometry());
  }
  return result;
}

// Vertices of all parts end up in one flat list with no mark between them: the two parts of a
// multi-part line with two vertices each give four entries.
Vertices VerticesOf(const host::IGeometry& geometry) {
  Vertices vertices;
  for (int32_t i = 0; i < geometry.PointCount(); ++i) {
    auto point = geometry.Point(i);
    vertices.emplace_back(point->X(), point->Y());
  }
  return vertices;
}

double AreaOf(const host::IGeometry& geometry) {
  // A buffer of a multi-part line is a multipolygon, not a surface.
  const OGRGeometry* ogr = OgrGeometryOf(geometry);
  // The pointer cast gives null for a multipolygon and so leads on to the next case. The reference
  // cast below throws std::bad_cast for anything that is no area at all, which fails the test
  // instead of returning a wrong number.
  if (const auto* surface = dynamic_cast<const OGRSurface*>(ogr)) {
    return surface->get_Area();
  }
  return dynamic_cast<const OGRMultiSurface&>(*ogr).get_Area();
}

TEST(MapHostGeometryTest, KindsAndVertexLists) {
  std::unique_ptr<MapSession> session;
  // The raw strings use the delimiter `json` because the WKT contains `)"`, which would end a
  // plain raw string.
  auto geometries = Graphics(session, R"json(
      {"geometry": "MULTILINESTRING ((0 0, 10 0), (20 0, 20 10))", "selected": true},
      {"geometry": "LINESTRING (-12.5 3, 7 8)", "kind": "segment", "selected": true},
      {"geometry": "LINESTRING (1 1, 2 2, 3 1)", "selected": true},
      {"geometry": "POLYGON ((0 0, 0 5, 5 5, 5 0, 0 0))", "selected": true},
      {"geometry": "POINT (4 2)", "selected": true},
      {"geometry": "LINESTRING EMPTY", "selected": true})json");
  // The two-point line is a Line only because of its "kind": "segment"; other line strings are
  // polylines, the empty one included. The polygon lists its closing vertex, so a square has five.
  struct Case {
    int32_t kind;
    Vertices vertices;
  } cases[] = {
      {host::kGeometryPolyline, {{0, 0}, {10, 0}, {20, 0}, {20, 10}}},
      {host::kGeometryLine, {{-12.5, 3}, {7, 8}}},
      {host::kGeometryPolyline, {{1, 1}, {2, 2}, {3, 1}}},
      {host::kGeometryPolygon, {{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}}},
      {host::kGeometryPoint, {{4, 2}}},
      {host::kGeometryPolyline, {}},
  };
  // The loop uses one index for both lists, so their sizes must agree before it starts.
  ASSERT_EQ(geometries.size(), std::size(cases));
  for (size_t i = 0; i < geometries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(geometries[i]->GeometryType(), cases[i].kind);
    EXPECT_EQ(VerticesOf(*geometries[i]), cases[i].vertices);
    const int32_t count = geometries[i]->PointCount();
    // Valid indexes are 0 to count - 1. For the empty line the count is 0, so even index 0 is
    // refused.
    EXPECT_THROW(geometries[i]->Point(count), platform::RuntimeError);
    EXPECT_THROW(geometries[i]->Point(-1), platform::RuntimeError);
  }
  auto point = host::QueryHost<host::IPoint>(geometries[4]);
  EXPECT_EQ(point->X(), 4);
  EXPECT_EQ(point->Y(), 2);
}

TEST(MapHostGeometryTest, BuffersOfLinesAndSegments) {
  std::unique_ptr<MapSession> session;
  auto geometries = Graphics(session, R"json(
      {"geometry": "MULTILINESTRING ((0 0, 10 0), (50 0, 50 10))", "selected": true},
      {"geometry": "LINESTRING (0 0, 10 0)", "kind": "segment", "selected": true})json");
  ASSERT_EQ(geometries.size(), 2u);
  // The two half circles at the ends of a part make one full circle of radius 2, about 12.57. One
  // part gives about 52.57 in all, two give about 105.13.
  const double circle = std::numbers::pi * 4;
  for (size_t i = 0; i < geometries.size(); ++i) {
    SCOPED_TRACE(i);
    auto area = geometries[i]->Buffer(2);
    EXPECT_EQ(area->GeometryType(), host::kGeometryPolygon);
    // Each part of length 10 buffered by 2: a 10 x 4 band with two half
    // circles; the parts lie apart, so two such areas.
    const double expected = (i == 0 ? 2 : 1) * (40 + circle);
    // The round ends are made of chords and come out slightly small, so the area is compared
    // within 0.2 percent.
    EXPECT_NEAR(AreaOf(*area), expected, expected * 0.002);
    EXPECT_TRUE(OgrGeometryOf(*area)->Contains(OgrGeometryOf(*geometries[i])));
    ASSERT_GT(area->PointCount(), 4);
  }
  {
    // One ring, listed closed.
    const Vertices ring = VerticesOf(*geometries[1]->Buffer(2));
    EXPECT_EQ(ring.front(), ring.back());
  }
  // Distance 0 or below leaves no area of a line.
  for (double distance : {0.0, -1.0}) {
    // The result is an empty polygon and not null, so a caller can still ask for its type and
    // vertices.
    auto nothing = geometries[1]->Buffer(distance);
    EXPECT_EQ(nothing->GeometryType(), host::kGeometryPolygon);
    EXPECT_EQ(nothing->PointCount(), 0);
  }
}

// A long line is buffered in pieces (its whole buffer may take minutes);
// the outline is the same area the whole buffer gives, holes included. A
// line that turns little (the winding one, with vertices repeated) is cut
// into long pieces, one that turns back on itself into short ones.
TEST(MapHostGeometryTest, LongLinesBufferToTheAreaOfTheirWholeBuffer) {
  // The zigzag steps 0.1 to the side and 1 up or down, so it nearly reverses at each vertex. The
  // spiral's arms are about 18.85 apart (3 times 2 pi): a buffer of 2 leaves gaps between them,
  // while one of 10 makes them overlap.
  std::string zigzag = "LINESTRING (";
  std::string spiral = "LINESTRING (";
  for (int i = 0; i < 200; ++i) {
    zigzag +=
        (i ? ", " : "") + std::to_string(i * 0.1) + " " + std::to_string(i % 2);
    const double angle = i * 0.1;
    spiral += (i ? ", " : "") + std::to_string(angle * 3 * std::cos(angle)) +
              " " + std::to_string(angle * 3 * std::sin(angle));
  }
  zigzag += ")";
  spiral += ")";
  std::string winding = "LINESTRING (";
  // One and a half waves across about 150 units. Five vertices (i = 5, 705, 1405, 2105 and 2805)
  // are written twice, giving segments of length zero that have no direction to measure a turn by.
  for (int i = 0; i < 3000; ++i) {
    const std::string vertex = std::to_string(i * 0.05) + " " +
                               std::to_string(20 * std::sin(i / 300.0));
    winding += (i ? ", " : "") + vertex + (i % 700 == 5 ? ", " + vertex : "");
  }
  winding += ")";
  // "LINESTRING " has 11 characters, so substr(11) keeps just the bracketed vertices, which is how
  // a part of a multi-part line is written. The short third part mixes a plain segment with the
  // long ones.
  const std::string multi = "MULTILINESTRING (" + zigzag.substr(11) + ", " +
                            spiral.substr(11) + ", (100 0, 110 0))";
  std::unique_ptr<MapSession> session;
  auto geometries = Graphics(
      session, R"({"geometry": ")" + zigzag + R"(", "selected": true}, )" +
                   R"({"geometry": ")" + spiral + R"(", "selected": true}, )" +
                   R"({"geometry": ")" + multi + R"(", "selected": true}, )" +
                   R"({"geometry": ")" + winding + R"(", "selected": true})");
  ASSERT_EQ(geometries.size(), 4u);
  for (size_t i = 0; i < geometries.size(); ++i) {
    for (double distance : {0.05, 2.0, 10.0}) {
      SCOPED_TRACE(std::to_string(i) + " by " + std::to_string(distance));
      const OGRGeometry& line = *OgrGeometryOf(*geometries[i]);
      // OGR's own buffer of the whole line is the reference. Buffer() and SymDifference() return
      // geometries the caller owns, hence the unique_ptrs.
      std::unique_ptr<OGRGeometry> whole(line.Buffer(distance));
      auto area = geometries[i]->Buffer(distance);
      EXPECT_EQ(area->GeometryType(), host::kGeometryPolygon);
      // Equal areas alone would not notice an outline that is shifted or has a gap in one place
      // and a bulge in another. The symmetric difference is what lies in just one of the two
      // shapes, so it must be nearly nothing.
      std::unique_ptr<OGRGeometry> difference(
          whole->SymDifference(OgrGeometryOf(*area)));
      const double whole_area = dynamic_cast<const OGRSurface*>(whole.get())
                                    ? whole->toSurface()->get_Area()
                                    : whole->toMultiSurface()->get_Area();
      EXPECT_NEAR(AreaOf(*area), whole_area, whole_area * 1e-4);
      const double off = dynamic_cast<const OGRSurface*>(difference.get())
                             ? difference->toSurface()->get_Area()
                             : difference->toMultiSurface()->get_Area();
      EXPECT_LT(off, whole_area * 1e-4);
    }
    auto nothing = geometries[i]->Buffer(0);
    EXPECT_EQ(nothing->PointCount(), 0);
  }
}

// GEOS's buffer crashes near the end of the double range; such coordinates
// (and a distance beyond them) are refused as a bad argument.
TEST(MapHostGeometryTest, BuffersRefuseCoordinatesNoBufferSurvives) {
  std::unique_ptr<MapSession> session;
  auto geometries = Graphics(session, R"json(
      {"geometry": "LINESTRING (-1e308 -1e308, 1e308 1e308)", "selected": true},
      {"geometry": "LINESTRING (0 0, 1e151 0)", "selected": true},
      {"geometry": "POINT (0 -1e200)", "selected": true},
      {"geometry": "LINESTRING (0 0, 1e149 0)", "selected": true})json");
  ASSERT_EQ(geometries.size(), 4u);
  // The first three have a coordinate of size 1e151 or more, one of them negative, and are refused
  // although the distance is small. The fourth, at 1e149, is accepted, so the limit lies between
  // the two.
  for (size_t i = 0; i < 3; ++i) {
    try {
      geometries[i]->Buffer(10);
      ADD_FAILURE() << i << " was buffered";
    } catch (const platform::RuntimeError& error) {
      // The code does not fit a positive 32-bit integer; the cast makes it -2147024809, the form
      // in which error numbers are kept.
      EXPECT_EQ(error.number(), static_cast<int32_t>(0x80070057)) << i;
      EXPECT_NE(error.description().find("outside the range"),
                std::string::npos);
    }
  }
  EXPECT_GT(AreaOf(*geometries[3]->Buffer(10)), 0);
  // The distance is checked as well, even on a line that can be buffered. NaN needs care: every
  // ordered comparison with it is false, so a plain "greater than the limit" test would let it
  // through.
  EXPECT_THROW(geometries[3]->Buffer(1e200), platform::RuntimeError);
  EXPECT_THROW(geometries[3]->Buffer(std::nan("")), platform::RuntimeError);
}

TEST(MapHostGeometryTest, PointBufferIsACircle) {
  // 100 pixels show 100 units, so pixel (50, 50) is map point (50, 50) and the point needs no
  // graphic.
  auto session = MapSession::LoadFromText(
      R"json({"device": {"width": 100, "height": 100},
              "maps": [{"extent": [0, 0, 100, 100]}]})json",
      ".", "map.json");
  auto point =
      session->Application()->DisplayTransformation()->ToMapPoint(50, 50);
  auto circle = point->Buffer(5);
  // The exact area is about 78.54. A polygon of only 32 sides inside the circle would have about
  // 78.04 and fail, so the tolerance also asks for a finely divided outline.
  EXPECT_NEAR(AreaOf(*circle), std::numbers::pi * 25, 0.05);
}

}  // namespace
}  // namespace quarvik::map_host

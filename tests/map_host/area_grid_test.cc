// SPDX-License-Identifier: MIT
// The grid of an area places a point inside or outside exactly where the
// exact test does, for points anywhere: on vertices and edges, on the
// envelope, in holes, between parts, far away; and it places most points of
// a large area without the exact test.
#include "map_host/area_grid.h"

#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_geometry.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quarvik::map_host {
namespace {

std::unique_ptr<OGRGeometry> FromWkt(const std::string& wkt) {
  OGRGeometry* parsed = nullptr;
  const char* text = wkt.c_str();
  EXPECT_EQ(OGRGeometryFactory::createFromWkt(&text, nullptr, &parsed),
            OGRERR_NONE)
      << wkt;
  return std::unique_ptr<OGRGeometry>(parsed);
}

// A winding line buffered, as a section's search area is.
std::unique_ptr<OGRGeometry> WindingBuffer(double offset) {
  OGRLineString line;
  for (int i = 0; i < 400; ++i) {
    const double x = 100.0 * i / 399;
    line.addPoint(offset + x, offset + 50 + 45 * std::sin(x / 8));
  }
  return std::unique_ptr<OGRGeometry>(line.Buffer(3));
}

// The points to place: the vertices and edge midpoints of every ring,
// points on the envelope's edges, and points at random in and around the
// envelope, some on a lattice of the vertices' own coordinates.
std::vector<OGRPoint> Probes(const OGRGeometry& area) {
  std::vector<OGRPoint> probes;
  OGREnvelope box;
  area.getEnvelope(&box);
  std::vector<const OGRLinearRing*> rings;
  auto add_rings = [&](const OGRPolygon& polygon) {
    for (const OGRLinearRing* ring : polygon) rings.push_back(ring);
  };
  if (wkbFlatten(area.getGeometryType()) == wkbMultiPolygon) {
    for (const OGRPolygon* polygon : *area.toMultiPolygon()) {
      add_rings(*polygon);
    }
  } else {
    add_rings(*area.toPolygon());
  }
  std::vector<double> xs, ys;
  for (const OGRLinearRing* ring : rings) {
    for (int i = 0; i < ring->getNumPoints(); ++i) {
      probes.emplace_back(ring->getX(i), ring->getY(i));
      xs.push_back(ring->getX(i));
      ys.push_back(ring->getY(i));
      if (i + 1 < ring->getNumPoints()) {
        probes.emplace_back((ring->getX(i) + ring->getX(i + 1)) / 2,
                            (ring->getY(i) + ring->getY(i + 1)) / 2);
      }
    }
  }
  std::mt19937_64 random(2005);
  const double width = box.MaxX - box.MinX;
  const double height = box.MaxY - box.MinY;
  std::uniform_real_distribution<double> along(-0.1, 1.1);
  std::uniform_real_distribution<double> edge(0, 1);
  for (int i = 0; i < 20000; ++i) {
    probes.emplace_back(box.MinX + width * along(random),
                        box.MinY + height * along(random));
  }
  for (int i = 0; i < 500; ++i) {
    probes.emplace_back(box.MinX + width * edge(random), box.MinY);
    probes.emplace_back(box.MinX + width * edge(random), box.MaxY);
    probes.emplace_back(box.MinX, box.MinY + height * edge(random));
    probes.emplace_back(box.MaxX, box.MinY + height * edge(random));
    // A vertex's x with another vertex's y.
    probes.emplace_back(xs[random() % xs.size()], ys[random() % ys.size()]);
  }
  return probes;
}

TEST(AreaGridTest, PlacesPointsAsTheExactTestDoes) {
  const struct {
    const char* name;
    std::unique_ptr<OGRGeometry> area;
  } cases[] = {
      {"triangle", FromWkt("POLYGON ((0 0, 10 0, 0 10, 0 0))")},
      {"square with a hole and a hole touching its edge",
       FromWkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, "
               "2 4, 2 2), (6 0, 8 3, 9 0, 6 0))")},
      {"two squares apart and one touching at a corner",
       FromWkt("MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), ((3 3, 4 3, 4 4, "
               "3 4, 3 3)), ((4 4, 5 4, 5 5, 4 5, 4 4)))")},
      {"a sliver", FromWkt("POLYGON ((0 0, 1000 1, 1000 1.001, 0 0))")},
      {"a winding buffer", WindingBuffer(0)},
      {"a winding buffer far from the origin", WindingBuffer(6.5e6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.area);
    OGRPreparedGeometryH prepared =
        OGRCreatePreparedGeometry(OGRGeometry::ToHandle(c.area.get()));
    ASSERT_NE(prepared, nullptr);
    auto exact = [&](double x, double y) {
      OGRPoint point(x, y);
      return OGRPreparedGeometryContains(prepared,
                                         OGRGeometry::ToHandle(&point)) != 0;
    };
    for (size_t cells : {size_t{1}, size_t{4096}, size_t{1} << 18}) {
      SCOPED_TRACE(cells);
      auto grid = AreaGrid::Make(*c.area, cells, exact);
      ASSERT_TRUE(grid);
      size_t placed = 0;
      const std::vector<OGRPoint> probes = Probes(*c.area);
      for (const OGRPoint& probe : probes) {
        const AreaGrid::Place place = grid->Locate(probe.getX(), probe.getY());
        if (place == AreaGrid::Place::kNearBoundary) continue;
        ++placed;
        auto* handle = OGRGeometry::ToHandle(const_cast<OGRPoint*>(&probe));
        const bool inside = place == AreaGrid::Place::kInside;
        ASSERT_EQ(OGRPreparedGeometryContains(prepared, handle) != 0, inside)
            << probe.getX() << " " << probe.getY();
        ASSERT_EQ(OGRPreparedGeometryIntersects(prepared, handle) != 0, inside)
            << probe.getX() << " " << probe.getY();
      }
      // Beyond the envelope, at least, is placed however coarse the grid;
      // a fine grid of a large area leaves few points to the exact test.
      EXPECT_GT(placed, probes.size() / 10);
      if (cells == size_t{1} << 18 &&
          std::string(c.name).find("winding") != std::string::npos) {
        EXPECT_GT(placed, probes.size() * 3 / 4);
      }
    }
    OGRDestroyPreparedGeometry(prepared);
  }
}

TEST(AreaGridTest, NoGridWhereItWouldPlaceNothing) {
  auto never = [](double, double) -> bool {
    ADD_FAILURE() << "no exact test expected";
    return false;
  };
  for (const char* wkt :
       {"POINT (1 2)", "LINESTRING (0 0, 10 10)", "POLYGON EMPTY",
        "POLYGON ((0 0, 10 0, 20 0, 0 0))", "POLYGON ((5 0, 5 10, 5 20, 5 0))",
        "GEOMETRYCOLLECTION (POLYGON ((0 0, 1 0, 1 1, 0 0)))",
        // Narrower than the coordinates' own rounding.
        "POLYGON ((1e9 0, 1e9 1, 1.000000000000001e9 0, 1e9 0))"}) {
    SCOPED_TRACE(wkt);
    auto area = FromWkt(wkt);
    EXPECT_EQ(AreaGrid::Make(*area, 4096, never), nullptr);
  }
  // A star of 2,000 spikes across the whole envelope: its boundary would
  // mark most cells, at a cost of many cells a segment.
  OGRLinearRing ring;
  for (int i = 0; i <= 4000; ++i) {
    const double angle = 2 * std::acos(-1.0) * (i % 4000) / 4000;
    const double radius = i % 2 == 0 ? 100 : 1;
    ring.addPoint(radius * std::cos(angle), radius * std::sin(angle));
  }
  OGRPolygon star;
  star.addRing(&ring);
  EXPECT_EQ(AreaGrid::Make(star, 4096, never), nullptr);
  EXPECT_EQ(AreaGrid::Make(star, 16 * 4001, never), nullptr);
  auto square = FromWkt("POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))");
  EXPECT_EQ(AreaGrid::Make(*square, 0, never), nullptr);
  EXPECT_EQ(AreaGrid::BoundaryVertices(*square), 5u);
  EXPECT_EQ(AreaGrid::BoundaryVertices(*FromWkt("LINESTRING (0 0, 1 1)")), 0u);
}

TEST(AreaGridTest, NotANumberIsLeftToTheExactTest) {
  auto square = FromWkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  auto grid =
      AreaGrid::Make(*square, 4096, [](double, double) { return true; });
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->Locate(NAN, 5), AreaGrid::Place::kNearBoundary);
  EXPECT_EQ(grid->Locate(5, NAN), AreaGrid::Place::kNearBoundary);
  EXPECT_EQ(grid->Locate(INFINITY, 5), AreaGrid::Place::kOutside);
  EXPECT_EQ(grid->Locate(5, 5), AreaGrid::Place::kInside);
  EXPECT_EQ(grid->Locate(0, 5), AreaGrid::Place::kNearBoundary);
}

}  // namespace
}  // namespace quarvik::map_host

// SPDX-License-Identifier: MIT
// A grid of cells over an area (a polygon or multipolygon) that places a
// point inside the area, outside it, or near its boundary, so that a test of
// many points asks the exact test only of those near the boundary. A cell
// no boundary segment comes near lies wholly inside or wholly outside; its
// place is taken from a neighbouring such cell or, failing one, from the
// exact test of the cell's centre, so the grid never answers otherwise than
// the exact test would.
#ifndef QUARVIK_MAP_HOST_AREA_GRID_H_
#define QUARVIK_MAP_HOST_AREA_GRID_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class OGRGeometry;

namespace quarvik::map_host {

class AreaGrid {
 public:
  enum class Place : uint8_t { kNearBoundary, kInside, kOutside };

  // The exact test of a point that lies clear of the boundary: true where
  // it is inside the area.
  using ExactTest = std::function<bool(double x, double y)>;

  // A grid of about `cells` cells over `area`; nullptr where `area` is not
  // a non-empty polygon or multipolygon with an envelope of some width and
  // height (a grid would place nothing there).
  static std::unique_ptr<AreaGrid> Make(const OGRGeometry& area, size_t cells,
                                        const ExactTest& exact);

  // The vertices of the rings of a polygon or multipolygon; 0 for any
  // other geometry.
  static size_t BoundaryVertices(const OGRGeometry& area);

  Place Locate(double x, double y) const;

  size_t columns() const { return columns_; }
  size_t rows() const { return rows_; }

 private:
  AreaGrid() = default;

  // The column or row of a coordinate, within the grid; monotonic, so that
  // a range of coordinates maps to a range of cells.
  size_t Column(double x) const;
  size_t Row(double y) const;

  // The parts, each at most a cell long, a segment of extent (dx, dy) is
  // marked in.
  size_t Parts(double dx, double dy) const;
  void MarkSegment(double x0, double y0, double x1, double y1);
  void PlaceClearCells(const ExactTest& exact);

  double min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
  double cell_width_ = 0, cell_height_ = 0;
  // How far a boundary segment reaches beyond itself when cells are marked:
  // more than the rounding of any coordinate's cell.
  double margin_ = 0;
  size_t columns_ = 0, rows_ = 0;
  std::vector<Place> cells_;  // row by row
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_AREA_GRID_H_

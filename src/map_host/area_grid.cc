// SPDX-License-Identifier: MIT
#include "map_host/area_grid.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <cmath>

namespace quarvik::map_host {
namespace {

// A cell no boundary segment comes near whose place is not known yet.
constexpr auto kClear = static_cast<AreaGrid::Place>(3);

// The relative reach of a boundary segment beyond itself: far more than
// the rounding of a coordinate's cell (a few units in the last place), far
// less than a cell.
constexpr double kRelativeMargin = 1e-9;

// A boundary that would take more than this many segment parts a cell to
// mark (long segments across much of the grid) gets no grid: it would
// cover most cells anyway, and marking it would cost more than it saves.
constexpr size_t kMostPartsPerCell = 4;

// Calls `segment(x0, y0, x1, y1)` for every segment of every ring of
// `area` (a polygon or multipolygon), and for the one closing each ring:
// the exact test closes a ring that is not closed.
template <typename Segment>
void ForEachSegment(const OGRGeometry& area, const Segment& segment) {
  if (wkbFlatten(area.getGeometryType()) == wkbMultiPolygon) {
    for (const OGRPolygon* polygon : *area.toMultiPolygon()) {
      ForEachSegment(*polygon, segment);
    }
    return;
  }
  for (const OGRLinearRing* ring : *area.toPolygon()) {
    const int count = ring->getNumPoints();
    if (count == 0) continue;
    for (int i = 0; i + 1 < count; ++i) {
      segment(ring->getX(i), ring->getY(i), ring->getX(i + 1),
              ring->getY(i + 1));
    }
    segment(ring->getX(count - 1), ring->getY(count - 1), ring->getX(0),
            ring->getY(0));
  }
}

}  // namespace

std::unique_ptr<AreaGrid> AreaGrid::Make(const OGRGeometry& area, size_t cells,
                                         const ExactTest& exact) {
  const OGRwkbGeometryType type = wkbFlatten(area.getGeometryType());
  if ((type != wkbPolygon && type != wkbMultiPolygon) || area.IsEmpty() ||
      cells == 0) {
    return nullptr;
  }
  OGREnvelope envelope;
  area.getEnvelope(&envelope);
  const double width = envelope.MaxX - envelope.MinX;
  const double height = envelope.MaxY - envelope.MinY;
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) ||
      !(height > 0)) {
    return nullptr;
  }
  std::unique_ptr<AreaGrid> grid(new AreaGrid());
  grid->min_x_ = envelope.MinX;
  grid->min_y_ = envelope.MinY;
  grid->max_x_ = envelope.MaxX;
  grid->max_y_ = envelope.MaxY;
  const double scale = std::max(
      {std::fabs(envelope.MinX), std::fabs(envelope.MaxX),
       std::fabs(envelope.MinY), std::fabs(envelope.MaxY), width, height});
  grid->margin_ = scale * kRelativeMargin;
  // Cells about square, each several margins wide.
  const double most_columns = width / (4 * grid->margin_);
  const double most_rows = height / (4 * grid->margin_);
  if (most_columns < 1 || most_rows < 1) return nullptr;
  const double count = static_cast<double>(cells);
  const double columns =
      std::clamp(std::round(std::sqrt(count * width / height)), 1.0,
                 std::min(count, most_columns));
  const double rows = std::clamp(std::floor(count / columns), 1.0, most_rows);
  grid->columns_ = static_cast<size_t>(columns);
  grid->rows_ = static_cast<size_t>(rows);
  grid->cell_width_ = width / columns;
  grid->cell_height_ = height / rows;
  const size_t cell_count = grid->columns_ * grid->rows_;
  size_t parts = 0;
  size_t segments = 0;
  ForEachSegment(area, [&](double x0, double y0, double x1, double y1) {
    parts += grid->Parts(x1 - x0, y1 - y0);
    ++segments;
  });
  // A segment within a cell or two is always marked.
  if (parts > kMostPartsPerCell * cell_count + 2 * segments) return nullptr;
  grid->cells_.assign(cell_count, kClear);
  ForEachSegment(area, [&](double x0, double y0, double x1, double y1) {
    grid->MarkSegment(x0, y0, x1, y1);
  });
  grid->PlaceClearCells(exact);
  return grid;
}

size_t AreaGrid::BoundaryVertices(const OGRGeometry& area) {
  switch (wkbFlatten(area.getGeometryType())) {
    case wkbPolygon: {
      size_t count = 0;
      for (const OGRLinearRing* ring : *area.toPolygon()) {
        count += static_cast<size_t>(ring->getNumPoints());
      }
      return count;
    }
    case wkbMultiPolygon: {
      size_t count = 0;
      for (const OGRPolygon* polygon : *area.toMultiPolygon()) {
        count += BoundaryVertices(*polygon);
      }
      return count;
    }
    default:
      return 0;
  }
}

AreaGrid::Place AreaGrid::Locate(double x, double y) const {
  if (!(x >= min_x_ && x <= max_x_ && y >= min_y_ && y <= max_y_)) {
    // Beyond the area's envelope, or not a number.
    return std::isnan(x) || std::isnan(y) ? Place::kNearBoundary
                                          : Place::kOutside;
  }
  return cells_[Row(y) * columns_ + Column(x)];
}

size_t AreaGrid::Column(double x) const {
  const double at = (x - min_x_) / cell_width_;
  if (!(at > 0)) return 0;
  if (at >= static_cast<double>(columns_)) return columns_ - 1;
  return static_cast<size_t>(at);
}

size_t AreaGrid::Row(double y) const {
  const double at = (y - min_y_) / cell_height_;
  if (!(at > 0)) return 0;
  if (at >= static_cast<double>(rows_)) return rows_ - 1;
  return static_cast<size_t>(at);
}

size_t AreaGrid::Parts(double dx, double dy) const {
  const double spans =
      std::max(std::fabs(dx) / cell_width_, std::fabs(dy) / cell_height_);
  const double most = static_cast<double>(columns_ + rows_);
  return spans < most ? static_cast<size_t>(spans) + 1
                      : static_cast<size_t>(most) + 1;
}

// Marks the cells within the margin of the segment: of each part of it at
// most a cell long, those its box widened by the margin meets.
void AreaGrid::MarkSegment(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const size_t parts = Parts(dx, dy);
  double from_x = x0;
  double from_y = y0;
  for (size_t part = 1; part <= parts; ++part) {
    const double t = static_cast<double>(part) / static_cast<double>(parts);
    const double to_x = part == parts ? x1 : x0 + dx * t;
    const double to_y = part == parts ? y1 : y0 + dy * t;
    const size_t first_column = Column(std::min(from_x, to_x) - margin_);
    const size_t last_column = Column(std::max(from_x, to_x) + margin_);
    const size_t first_row = Row(std::min(from_y, to_y) - margin_);
    const size_t last_row = Row(std::max(from_y, to_y) + margin_);
    for (size_t row = first_row; row <= last_row; ++row) {
      Place* line = &cells_[row * columns_];
      std::fill(line + first_column, line + last_column + 1,
                Place::kNearBoundary);
    }
    from_x = to_x;
    from_y = to_y;
  }
}

// A run of clear cells in a row lies in one piece of the plane that the
// boundary does not cross, and so does a clear cell beside it in the row
// before: the run takes that cell's place, or the exact test's of its first
// cell's centre. Past a number of exact tests (a boundary that leaves many
// small pieces) the runs left are left to the exact test of each point.
void AreaGrid::PlaceClearCells(const ExactTest& exact) {
  size_t tests_left = cells_.size() / 16 + 1024;
  for (size_t row = 0; row < rows_; ++row) {
    Place* line = &cells_[row * columns_];
    const Place* before = row > 0 ? line - columns_ : nullptr;
    size_t column = 0;
    while (column < columns_) {
      if (line[column] != kClear) {
        ++column;
        continue;
      }
      size_t end = column;
      Place place = kClear;
      for (; end < columns_ && line[end] == kClear; ++end) {
        if (place == kClear && before != nullptr &&
            before[end] != Place::kNearBoundary) {
          place = before[end];
        }
      }
      if (place == kClear) {
        const double x =
            min_x_ + (static_cast<double>(column) + 0.5) * cell_width_;
        const double y =
            min_y_ + (static_cast<double>(row) + 0.5) * cell_height_;
        // The centre lies in its cell, unless rounding says otherwise.
        if (tests_left == 0 || Column(x) != column || Row(y) != row) {
          place = Place::kNearBoundary;
        } else {
          --tests_left;
          place = exact(x, y) ? Place::kInside : Place::kOutside;
        }
      }
      std::fill(line + column, line + end, place);
      column = end;
    }
  }
}

}  // namespace quarvik::map_host

// SPDX-License-Identifier: MIT
#include "map_host/map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "map_host/feature_class.h"
#include "map_host/geometry.h"
#include "map_host/host_error.h"
#include "map_host/layers.h"

namespace quarvik::map_host {
namespace {

// The spatial relation a select by shape uses for `shape`: the area method
// for a polygon, the linear method for lines, "intersects" for points.
int32_t SelectionRelation(const host::IGeometry& shape,
                          const host::ISelectionEnvironment& environment) {
  switch (shape.GeometryType()) {
    case host::kGeometryPolygon:
      return environment.AreaSelectionMethod();
    case host::kGeometryPolyline:
    case host::kGeometryLine:
      return environment.LinearSelectionMethod();
    // Every geometry type not named above ends here, not only points, and the environment's
    // methods are not consulted for it.
    default:
      return 1;
  }
}

}  // namespace

std::optional<std::pair<int32_t, int32_t>> NearestWholePixel(double x,
                                                             double y) {
  // Rounding comes before the range test, so the test sees the value that will be converted:
  // 2147483647.4 becomes 2147483647 and fits, while 2147483647.5 becomes 2147483648 and gives no
  // pixel. Halves go away from zero, so -2.5 becomes -3.
  const double px = std::round(x);
  const double py = std::round(y);
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  // Written as a negated "inside" test so that NaN, for which every comparison is false, is
  // refused too. Converting a value outside the range to int32_t would be undefined behaviour.
  if (!(px >= kLow && px <= kHigh && py >= kLow && py <= kHigh)) {
    return std::nullopt;
  }
  return std::make_pair(static_cast<int32_t>(px), static_cast<int32_t>(py));
}

host::Envelope VisibleExtent(const host::Envelope& extent,
                             const DisplayState& display) {
  const double device_aspect = static_cast<double>(display.device_width) /
                               static_cast<double>(display.device_height);
  double width = extent.Width();
  double height = extent.Height();
  // Only one side grows, so the whole extent stays in view. On an 800 by 400 device (aspect 2),
  // 100 by 100 becomes 200 by 100, and 300 by 100 becomes 300 by 150. An extent of zero height
  // takes the else branch and gets its height from its width.
  if (width / height < device_aspect) {
    width = height * device_aspect;
  } else {
    height = width / device_aspect;
  }
  // The centre stays fixed while the side grows: 0..100 widened to 200 becomes -50..150.
  const double cx = (extent.xmin + extent.xmax) / 2;
  const double cy = (extent.ymin + extent.ymax) / 2;
  return {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
}

// `loaded_graphics_` counts the member `graphics_`, since the parameter has been moved from by
// then; `graphics_` must therefore be declared before it in the class.
HostMap::HostMap(std::string name, host::Envelope extent,
                 std::vector<std::shared_ptr<host::ILayer>> layers,
                 std::vector<std::shared_ptr<GraphicElement>> graphics,
                 std::shared_ptr<DisplayState> display)
    : name_(std::move(name)),
      extent_(extent),
      layers_(std::move(layers)),
      graphics_(std::move(graphics)),
      loaded_graphics_(graphics_.size()),
      display_(std::move(display)) {}

int32_t HostMap::LayerCount() const {
  return static_cast<int32_t>(layers_.size());
}

std::shared_ptr<host::ILayer> HostMap::Layer(int32_t index) const {
  return LayerAt(layers_, index);
}

int32_t HostMap::SelectionCount() const {
  int64_t count = 0;
  // AllLayers opens each deferred layer, so asking for the count can open data for the first time.
  // Layers that are only table layers are not counted.
  for (const auto& layer : AllLayers(layers_)) {
    if (auto feature_layer = std::dynamic_pointer_cast<FeatureLayer>(layer)) {
      count += feature_layer->SelectedCount();
    }
  }
  // The sum is kept in 64 bits and capped here, so 3000000000 selected features are reported as
  // 2147483647 instead of wrapping to a negative number.
  return static_cast<int32_t>(
      std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

void HostMap::SelectByShape(std::shared_ptr<host::IGeometry> shape,
                            const host::ISelectionEnvironment& environment,
                            bool just_one) {
  RequireOgrGeometry(shape, "selection shape");
  auto test = std::make_shared<const SpatialTest>(
      shape, SelectionRelation(*shape, environment));
  // Find everything first, so that a failure leaves every selection as it
  // was.
  std::vector<std::pair<std::shared_ptr<FeatureLayer>, IdSet>> found;
  bool one_found = false;
  for (const auto& layer : AllLayers(layers_)) {
    auto feature_layer = std::dynamic_pointer_cast<FeatureLayer>(layer);
    // Layers skipped here never enter `found`, so they keep the selection they had.
    if (!feature_layer || !feature_layer->Valid() ||
        !feature_layer->selectable()) {
      continue;
    }
    std::vector<int64_t> ids;
    // With `just_one`, layers after the first hit are not searched but are still added to `found`
    // with no ids, which clears their selection. A search that finds nothing clears it likewise.
    if (!(just_one && one_found)) {
      // A layer its coordinate system keeps out keeps its selection.
      auto found_ids = FindIds(feature_layer->source(), test,
                               feature_layer->definition_query(), just_one);
      if (!found_ids) continue;
      ids = std::move(*found_ids);
      // A layer read in order gives its ids sorted already.
      if (!std::is_sorted(ids.begin(), ids.end())) {
        std::sort(ids.begin(), ids.end());
      }
      // std::unique drops only neighbouring duplicates, so the ids must be sorted by now: 5, 3, 5
      // is sorted to 3, 5, 5 and ends as 3, 5.
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      one_found = one_found || !ids.empty();
    }
    found.emplace_back(std::move(feature_layer), IdSet(ids));
  }
  for (auto& [layer, ids] : found) layer->ReplaceSelection(std::move(ids));
}

host::Envelope HostMap::Extent() const {
  // Worked out on each call from the stored extent and the present device size, so a resized
  // display shows at the next call and `extent_` itself does not change.
  return VisibleExtent(extent_, *display_);
}

void HostMap::Refresh() { ++display_->redraw_count; }

void HostMap::AddElement(std::shared_ptr<host::IElement> element,
                         int32_t /*z_order*/) {
  // A null element fails this cast as well and gets the same error. Both checks come before the
  // list is touched, so a refused element leaves it as it was.
  auto graphic = std::dynamic_pointer_cast<GraphicElement>(element);
  if (!graphic) {
    RaiseHostError(kHostInvalidArgument,
                   "The element is not an element of this map host");
  }
  if (!graphic->Geometry()) {
    RaiseHostError(kHostInvalidArgument, "The element has no geometry");
  }
  // The z order is ignored and the element goes last. AddedElements depends on this, as it takes
  // the loaded elements to be at the front.
  graphics_.push_back(std::move(graphic));
}

int32_t HostMap::ElementSelectionCount() const {
  return static_cast<int32_t>(
      std::count_if(graphics_.begin(), graphics_.end(),
                    [](const auto& element) { return element->selected(); }));
}

std::shared_ptr<host::IElement> HostMap::SelectedElement(int32_t index) const {
  int32_t seen = 0;
  for (const auto& element : graphics_) {
    if (!element->selected()) continue;
    // `index` counts selected elements only: with the second and third of three selected, index 1
    // gives the third. A negative index matches nothing, and by the time the loop ends `seen` is
    // the full count that the error message needs.
    if (seen++ == index) return element;
  }
  RaiseHostError(kHostInvalidArgument,
                 "The index " + std::to_string(index) + " is outside the " +
                     std::to_string(seen) + " selected elements");
}

std::vector<std::shared_ptr<GraphicElement>> HostMap::AddedElements() const {
  return {graphics_.begin() + static_cast<std::ptrdiff_t>(loaded_graphics_),
          graphics_.end()};
}

PageLayout::PageLayout(host::Envelope extent,
                       std::shared_ptr<DisplayState> display)
    : extent_(extent), display_(std::move(display)) {}

host::Envelope PageLayout::Extent() const {
  return VisibleExtent(extent_, *display_);
}

void PageLayout::Refresh() { ++display_->redraw_count; }

}  // namespace quarvik::map_host

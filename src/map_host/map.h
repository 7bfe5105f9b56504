// SPDX-License-Identifier: MIT
// A map (data frame) with its layers and graphics, the page layout, and the
// display rule both views follow.
#ifndef QUARVIK_MAP_HOST_MAP_H_
#define QUARVIK_MAP_HOST_MAP_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "map_host/coordinate_system.h"
#include "map_host/graphics.h"

namespace quarvik::map_host {

// What every view of one session shares: the map window and the redraw
// counter.
struct DisplayState {
  int32_t device_width = 1000;
  int32_t device_height = 800;
  int redraw_count = 0;
};

// `extent` grown about its centre to the aspect ratio of the device.
// The device pixel nearest to the device position (x, y), in pixels and not
// rounded; nullopt when it lies beyond the range of a pixel position.
std::optional<std::pair<int32_t, int32_t>> NearestWholePixel(double x,
                                                             double y);

host::Envelope VisibleExtent(const host::Envelope& extent,
                             const DisplayState& display);

class HostMap : public virtual host::IMap,
                public virtual host::IActiveView,
                public virtual host::IGraphicsContainer,
                public virtual host::IGraphicsContainerSelect {
 public:
  HostMap(std::string name, host::Envelope extent,
          std::vector<std::shared_ptr<host::ILayer>> layers,
          std::vector<std::shared_ptr<GraphicElement>> graphics,
          std::shared_ptr<DisplayState> display);

  // IMap
  std::string Name() const override { return name_; }
  int32_t LayerCount() const override;
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override;
  int32_t SelectionCount() const override;
  void SelectByShape(std::shared_ptr<host::IGeometry> shape,
                     const host::ISelectionEnvironment& environment,
                     bool just_one) override;

  // IActiveView
  host::Envelope Extent() const override;
  void Refresh() override;
  bool IsMap() const override { return true; }

  // IGraphicsContainer: the element goes on top of the others.
  void AddElement(std::shared_ptr<host::IElement> element,
                  int32_t z_order) override;

  // IGraphicsContainerSelect
  int32_t ElementSelectionCount() const override;
  std::shared_ptr<host::IElement> SelectedElement(int32_t index) const override;

  const std::vector<std::shared_ptr<host::ILayer>>& layers() const {
    return layers_;
  }
  // Every graphic element, bottom first.
  const std::vector<std::shared_ptr<GraphicElement>>& graphics() const {
    return graphics_;
  }
  // The elements added since the map was loaded, in the order added.
  std::vector<std::shared_ptr<GraphicElement>> AddedElements() const;

  // The map's coordinate system: searches, extents and graphics are in it.
  const std::shared_ptr<MapSystem>& system() const { return system_; }
  void SetSystem(std::shared_ptr<MapSystem> system) {
    system_ = std::move(system);
  }

 private:
  std::string name_;
  host::Envelope extent_;
  std::vector<std::shared_ptr<host::ILayer>> layers_;
  std::vector<std::shared_ptr<GraphicElement>> graphics_;
  size_t loaded_graphics_;
  std::shared_ptr<DisplayState> display_;
  std::shared_ptr<MapSystem> system_ = std::make_shared<MapSystem>(nullptr);
};

// The page layout view.
class PageLayout : public virtual host::IActiveView {
 public:
  PageLayout(host::Envelope extent, std::shared_ptr<DisplayState> display);

  host::Envelope Extent() const override;
  void Refresh() override;
  bool IsMap() const override { return false; }

 private:
  host::Envelope extent_;
  std::shared_ptr<DisplayState> display_;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_MAP_H_

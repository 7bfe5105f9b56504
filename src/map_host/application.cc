// SPDX-License-Identifier: MIT
#include "map_host/application.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <cctype>

#include "map_host/geometry.h"
#include "map_host/graphics.h"

namespace quarvik::map_host {

// Provides the host application's side of the interfaces: a document with its maps and page
// layout, the conversion between screen and map coordinates, and the application object that ties
// them together. Application holds the document and the display state by shared pointer and reads
// both anew when asked for a transformation. It also keeps status texts by pane and hands
// extensions on to its own collection.
MxDocument::MxDocument(std::vector<std::shared_ptr<HostMap>> maps, size_t focus,
                       std::shared_ptr<PageLayout> layout, bool layout_active)
    : maps_(std::move(maps)),
      focus_(focus),
      layout_(std::move(layout)),
      layout_active_(layout_active) {}

std::shared_ptr<host::IMap> MxDocument::FocusMap() const {
  // at() raises std::out_of_range if the focus index names no map.
  return maps_.at(focus_);
}

// The layout takes precedence while it is active; otherwise the active view is the same map
// FocusMap returns.
std::shared_ptr<host::IActiveView> MxDocument::ActiveView() const {
  if (layout_active_) return layout_;
  return maps_.at(focus_);
}

// The scale is map units per pixel, taken from the width alone and used for both axes. An extent
// 1000 units wide on 500 pixels gives 2. The device width must not be zero.
DisplayTransformation::DisplayTransformation(host::Envelope visible,
                                             int32_t device_width)
    : visible_(visible), scale_(visible.Width() / device_width) {}

// Device y grows downwards and map y upwards, hence the subtraction from ymax. At scale 2, pixel
// (10, 20) is the point (xmin + 20, ymax - 40).
std::shared_ptr<host::IPoint> DisplayTransformation::ToMapPoint(
    int32_t x, int32_t y) const {
  auto point = MakeHostGeometry(std::make_unique<OGRPoint>(
      visible_.xmin + x * scale_, visible_.ymax - y * scale_));
  return std::dynamic_pointer_cast<host::IPoint>(point);
}

// The inverse of ToMapPoint. Results are not rounded and may lie outside the device when the point
// is outside the visible extent.
void DisplayTransformation::ToDevice(double map_x, double map_y, double* x,
                                     double* y) const {
  *x = (map_x - visible_.xmin) / scale_;
  *y = (visible_.ymax - map_y) / scale_;
}

Application::Application(std::shared_ptr<MxDocument> document,
                         std::shared_ptr<DisplayState> display)
    : document_(std::move(document)), display_(std::move(display)) {}

std::shared_ptr<host::IHostObject> Application::Document() const {
  return document_;
}

void Application::SetStatusMessage(int32_t pane, std::string_view text) {
  status_[pane] = std::string(text);
}

// Uses find rather than operator[], which a const method cannot call and which would add an entry
// for a pane never set.
std::string Application::StatusMessage(int32_t pane) const {
  auto it = status_.find(pane);
  return it == status_.end() ? std::string() : it->second;
}

// Each call returns a new object computed from the current extent and device width, so one
// obtained earlier does not follow later panning or resizing.
std::shared_ptr<host::IDisplayTransformation>
Application::DisplayTransformation() const {
  // The namespace is spelled out because inside Application the plain name means this method, not
  // the class.
  return std::make_shared<map_host::DisplayTransformation>(
      document_->ActiveView()->Extent(), display_->device_width);
}

host::ComPtr<host::IUnknown> Application::FindExtensionByProgId(
    std::string_view prog_id) {
  return extensions_.Find(prog_id);
}

std::shared_ptr<host::IElement> Application::NewPolygonElement() {
  return std::make_shared<FillShapeElement>(ElementKind::kPolygon, nullptr,
                                            false);
}

std::shared_ptr<host::ISimpleFillSymbol> Application::NewSimpleFillSymbol() {
  return std::make_shared<SimpleFillSymbol>();
}

std::shared_ptr<host::ISelectionEnvironment>
Application::NewSelectionEnvironment() {
  return std::make_shared<SelectionEnvironment>();
}

void Application::AddExtension(std::string_view prog_id,
                               host::ComPtr<host::IUnknown> extension) {
  extensions_.Add(prog_id, std::move(extension));
}

void Application::ReleaseExtensions() { extensions_.ReleaseAll(); }

}  // namespace quarvik::map_host

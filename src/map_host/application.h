// SPDX-License-Identifier: MIT
// The host application of a session: its map document, status bar, display
// transformation, loaded extensions and the factory of new host objects.
#ifndef QUARVIK_MAP_HOST_APPLICATION_H_
#define QUARVIK_MAP_HOST_APPLICATION_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/component.h"
#include "host/extension_table.h"
#include "host/host.h"
#include "map_host/map.h"

namespace quarvik::map_host {

class MxDocument : public host::IMxDocument {
 public:
  // `focus` indexes `maps`; `layout_active` makes the page layout the active
  // view.
  MxDocument(std::vector<std::shared_ptr<HostMap>> maps, size_t focus,
             std::shared_ptr<PageLayout> layout, bool layout_active);

  std::shared_ptr<host::IMap> FocusMap() const override;
  std::shared_ptr<host::IActiveView> ActiveView() const override;

  const std::vector<std::shared_ptr<HostMap>>& maps() const { return maps_; }

 private:
  std::vector<std::shared_ptr<HostMap>> maps_;
  size_t focus_;
  std::shared_ptr<PageLayout> layout_;
  bool layout_active_;
};

// Device pixels to map points for one visible extent: pixel (x, y) is
// (xmin + x * s, ymax - y * s) with s = visible width / device width.
class DisplayTransformation : public host::IDisplayTransformation {
 public:
  DisplayTransformation(host::Envelope visible, int32_t device_width);

  std::shared_ptr<host::IPoint> ToMapPoint(int32_t x, int32_t y) const override;
  // The inverse: the device position (in pixels, not rounded) of a map
  // point.
  void ToDevice(double map_x, double map_y, double* x, double* y) const;

 private:
  host::Envelope visible_;
  double scale_;
};

class Application : public host::IApplication {
 public:
  Application(std::shared_ptr<MxDocument> document,
              std::shared_ptr<DisplayState> display);

  std::shared_ptr<host::IHostObject> Document() const override;
  void SetStatusMessage(int32_t pane, std::string_view text) override;
  // "" for a pane that was never set.
  std::string StatusMessage(int32_t pane) const override;
  std::shared_ptr<host::IDisplayTransformation> DisplayTransformation()
      const override;
  // Programmatic identifiers are compared without regard to letter case.
  host::ComPtr<host::IUnknown> FindExtensionByProgId(
      std::string_view prog_id) override;

  std::shared_ptr<host::IElement> NewPolygonElement() override;
  std::shared_ptr<host::ISimpleFillSymbol> NewSimpleFillSymbol() override;
  std::shared_ptr<host::ISelectionEnvironment> NewSelectionEnvironment()
      override;

  void AddExtension(std::string_view prog_id,
                    host::ComPtr<host::IUnknown> extension);
  void ReleaseExtensions();
  const std::shared_ptr<MxDocument>& document() const { return document_; }

 private:
  std::shared_ptr<MxDocument> document_;
  std::shared_ptr<DisplayState> display_;
  std::map<int32_t, std::string> status_;
  host::ExtensionTable extensions_;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_APPLICATION_H_

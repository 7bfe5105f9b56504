// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_host/application.h"

#include <qgscoordinatetransform.h>
#include <qgsexception.h>
#include <qgsmapcanvas.h>
#include <qgsmaptopixel.h>
#include <qgsproject.h>
#include <qgsstatusbar.h>

#include <algorithm>
#include <cctype>

#include "qgis_host/geometry.h"
#include "qgis_host/host_error.h"
#include "qgis_host/map.h"
#include "qgis_host/map_system.h"

namespace quarvik::qgis_host {
namespace {

// Device pixels to points of the map's system: through the canvas's own
// system where the working system is another.
class CanvasTransformation : public host::IDisplayTransformation {
 public:
  CanvasTransformation(QgsMapToPixel map_to_pixel,
                       QgsCoordinateTransform to_map)
      : map_to_pixel_(map_to_pixel), to_map_(std::move(to_map)) {}

  std::shared_ptr<host::IPoint> ToMapPoint(int32_t x,
                                           int32_t y) const override {
    QgsPointXY point = map_to_pixel_.toMapCoordinates(x, y);
    // Without a valid transform the canvas's own units already serve, so the point goes out as the
    // canvas gave it.
    if (to_map_.isValid()) {
      try {
        point = to_map_.transform(point);
      } catch (const QgsCsException&) {
        RaiseHostError(kHostFail,
                       "The pixel cannot be taken into the map's coordinate "
                       "system");
      }
    }
    return std::dynamic_pointer_cast<host::IPoint>(
        MakeHostGeometry(QgsGeometry::fromPointXY(point)));
  }

 private:
  QgsMapToPixel map_to_pixel_;
  QgsCoordinateTransform to_map_;  // not valid: none needed
};

}  // namespace

QgisDocument::QgisDocument(const HostContext& context) : context_(context) {}

std::shared_ptr<host::IMap> QgisDocument::FocusMap() const {
  // Each call makes a new object over the same context, so two results never compare equal as
  // pointers.
  return std::make_shared<QgisMap>(context_);
}

std::shared_ptr<host::IActiveView> QgisDocument::ActiveView() const {
  // The callback is optional and is asked anew on each call, so the answer follows the window in
  // front at that moment.
  if (context_.layout_in_front && context_.layout_in_front()) {
    return std::make_shared<LayoutView>();
  }
  return std::make_shared<QgisMap>(context_);
}

Application::Application(HostContext context) : context_(std::move(context)) {}

std::shared_ptr<host::IHostObject> Application::Document() const {
  return std::make_shared<QgisDocument>(context_);
}

void Application::SetStatusMessage(int32_t pane, std::string_view text) {
  // Pane 0's text is kept here too, so StatusMessage can still answer when there is no status bar.
  status_[pane] = std::string(text);
  if (pane == 0 && context_.status_bar != nullptr) {
    if (text.empty()) {
      context_.status_bar->clearMessage();
    } else {
      // The view need not end in a zero byte, so its length is passed along.
      context_.status_bar->showMessage(
          QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    }
  }
}

std::string Application::StatusMessage(int32_t pane) const {
  if (pane == 0 && context_.status_bar != nullptr) {
    // Pane 0 is read from the bar itself, so this can be a message that something other than
    // SetStatusMessage put there.
    return context_.status_bar->currentMessage().toStdString();
  }
  auto found = status_.find(pane);
  // A pane that was never set reads as empty text.
  return found == status_.end() ? std::string() : found->second;
}

std::shared_ptr<host::IDisplayTransformation>
Application::DisplayTransformation() const {
  if (context_.canvas == nullptr) {
    RaiseHostError(kHostFail, "No map canvas to work on");
  }
  QgsCoordinateTransform to_map;
  const QgsCoordinateReferenceSystem canvas_crs = CanvasCrs(context_);
  const QgsCoordinateReferenceSystem map_crs = MapCrs(context_);
  // A transform is built only when both systems are known and differ. Otherwise to_map stays
  // default-constructed, thus not valid, and ToMapPoint skips it.
  if (canvas_crs.isValid() && map_crs.isValid() && canvas_crs != map_crs) {
    to_map = QgsCoordinateTransform(canvas_crs, map_crs,
                                    QgsProject::instance()->transformContext());
  }
  // The map-to-pixel settings are copied, so the result keeps the extent and scale of this moment.
  // After a pan or zoom the caller must ask for a new one.
  return std::make_shared<CanvasTransformation>(
      *context_.canvas->getCoordinateTransform(), std::move(to_map));
}

host::ComPtr<host::IUnknown> Application::FindExtensionByProgId(
    std::string_view prog_id) {
  return extensions_.Find(prog_id);
}

std::shared_ptr<host::IElement> Application::NewPolygonElement() {
  return std::make_shared<PolygonElement>();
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
  // The caller's reference moves into the table, which ReleaseExtensions empties later.
  extensions_.Add(prog_id, std::move(extension));
}

void Application::ReleaseExtensions() { extensions_.ReleaseAll(); }

}  // namespace quarvik::qgis_host

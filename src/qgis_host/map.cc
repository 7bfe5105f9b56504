// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_host/map.h"

#include <qgsannotationlayer.h>
#include <qgsannotationlineitem.h>
#include <qgsannotationmarkeritem.h>
#include <qgsannotationpolygonitem.h>
#include <qgscoordinatetransform.h>
#include <qgscurve.h>
#include <qgscurvepolygon.h>
#include <qgsexception.h>
#include <qgsfillsymbol.h>
#include <qgslayertree.h>
#include <qgslayertreelayer.h>
#include <qgslinesymbol.h>
#include <qgsmapcanvas.h>
#include <qgsproject.h>
#include <qgsvectorlayer.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "qgis_host/annotation_selection.h"
#include "qgis_host/feature_class.h"
#include "qgis_host/geometry.h"
#include "qgis_host/host_error.h"
#include "qgis_host/layers.h"
#include "qgis_host/map_system.h"

namespace quarvik::qgis_host {
namespace {

// `geometry` from `from` to `to` (unchanged when either is not known).
QgsGeometry Transformed(QgsGeometry geometry,
                        const QgsCoordinateReferenceSystem& from,
                        const QgsCoordinateReferenceSystem& to) {
  std::optional<QgsGeometry> transformed =
      TransformedBetween(std::move(geometry), from, to);
  if (!transformed) {
    RaiseHostError(kHostFail, "The graphic cannot be taken from " +
                                  from.authid().toStdString() + " to " +
                                  to.authid().toStdString());
  }
  return *std::move(transformed);
}

// Line and polygon geometries are cloned because QgsGeometry takes ownership of the pointer it is
// given, while the item keeps its own. An item of another kind, such as a text, gives a null
// geometry.
QgsGeometry ItemGeometry(const QgsAnnotationItem& item) {
  if (const auto* line = dynamic_cast<const QgsAnnotationLineItem*>(&item)) {
    return line->geometry() ? QgsGeometry(line->geometry()->clone())
                            : QgsGeometry();
  }
  if (const auto* polygon =
          dynamic_cast<const QgsAnnotationPolygonItem*>(&item)) {
    return polygon->geometry() ? QgsGeometry(polygon->geometry()->clone())
                               : QgsGeometry();
  }
  if (const auto* marker =
          dynamic_cast<const QgsAnnotationMarkerItem*>(&item)) {
    return QgsGeometry::fromPointXY(marker->geometry());
  }
  return {};
}

// Returns a new symbol that the caller must pass on to an owner; AddElement gives it to the item.
// The fourth colour number is the opacity out of 255, so the fill's 96 is about 38 percent and the
// map stays visible beneath it.
QgsFillSymbol* OutlineSymbol(bool hollow) {
  if (hollow) {
    return QgsFillSymbol::createSimple({{"style", "no"},
                                        {"outline_color", "255,0,0,255"},
                                        {"outline_width", "0.6"}});
  }
  return QgsFillSymbol::createSimple({{"style", "solid"},
                                      {"color", "255,0,0,96"},
                                      {"outline_color", "255,0,0,255"}});
}

}  // namespace

GraphicElement::GraphicElement(std::shared_ptr<host::IGeometry> geometry)
    : geometry_(std::move(geometry)) {}

std::shared_ptr<host::IGeometry> GraphicElement::Geometry() const {
  return geometry_;
}

void GraphicElement::SetGeometry(std::shared_ptr<host::IGeometry> geometry) {
  // Called only for its error: it throws before the assignment, so a refused geometry leaves the
  // old one in place.
  RequireQgsGeometry(geometry, "element geometry");
  geometry_ = std::move(geometry);
}

void PolygonElement::SetSymbol(
    std::shared_ptr<host::ISimpleFillSymbol> symbol) {
  symbol_ = std::move(symbol);
}

// Project and canvas are checked once here, which lets the other methods use them without a test.
// The remaining context members may be unset and are tested where they are used.
QgisMap::QgisMap(const HostContext& context) : context_(context) {
  if (context_.project == nullptr || context_.canvas == nullptr) {
    RaiseHostError(kHostFail, "No QGIS project and map canvas to work on");
  }
}

std::string QgisMap::Name() const {
  const QString title = context_.project->title();
  return title.isEmpty() ? "Layers" : title.toStdString();
}

// Counts the same list that Layer indexes, so 0 to LayerCount() - 1 are the valid indexes while
// the tree is unchanged. A top-level group counts as one.
int32_t QgisMap::LayerCount() const {
  return static_cast<int32_t>(
      LayerNodes(*context_.project->layerTreeRoot()).size());
}

std::shared_ptr<host::ILayer> QgisMap::Layer(int32_t index) const {
  const auto nodes = LayerNodes(*context_.project->layerTreeRoot());
  if (index < 0 || static_cast<size_t>(index) >= nodes.size()) {
    RaiseIndexError("layer", index, static_cast<int64_t>(nodes.size()));
  }
  return MakeLayer(nodes[index], MapFrameOf(context_));
}

// Unlike LayerCount, findLayers descends into groups. Layers with 3, 0 and 4 selected features
// give 7, wherever they sit in the tree.
int32_t QgisMap::SelectionCount() const {
  int64_t count = 0;
  for (QgsLayerTreeLayer* node :
       context_.project->layerTreeRoot()->findLayers()) {
    auto* layer = qobject_cast<QgsVectorLayer*>(node->layer());
    if (layer != nullptr && layer->isValid()) {
      count += layer->selectedFeatureCount();
    }
  }
  return static_cast<int32_t>(count);
}

void QgisMap::SelectByShape(std::shared_ptr<host::IGeometry> shape,
                            const host::ISelectionEnvironment& environment,
                            bool just_one) {
  const QgsGeometry& geometry = RequireQgsGeometry(shape, "selection shape");
  // Only a line shape uses the linear method; a point shape takes the area method just as a
  // polygon does.
  const int32_t relation = geometry.type() == QgsWkbTypes::LineGeometry
                               ? environment.LinearSelectionMethod()
                               : environment.AreaSelectionMethod();
  const QgsCoordinateReferenceSystem map_crs = MapCrs(context_);
  for (QgsLayerTreeLayer* node :
       context_.project->layerTreeRoot()->findLayers()) {
    auto* layer = qobject_cast<QgsVectorLayer*>(node->layer());
    // Layers skipped here keep the selection they had. The cast gives null for rasters and for
    // nodes whose layer is missing.
    if (layer == nullptr || !layer->isValid() || !layer->isSpatial() ||
        !(layer->flags() & QgsMapLayer::Identifiable)) {
      continue;
    }
    // just_one is handed to each layer's search separately, and a hit in one layer does not end
    // the loop. An unset result means the layer could not be searched, which differs from an empty
    // set.
    const std::optional<QgsFeatureIds> ids =
        FindIds(*layer, geometry, map_crs, relation, just_one);
    if (!ids) {
      // Its system cannot be reached: it keeps its selection.
      if (context_.warn) {
        context_.warn("layer '" + layer->name().toStdString() +
                      "' is left out of the selection: its coordinate "
                      "system " +
                      SystemTitle(layer->crs()) +
                      " cannot be reached from the map's " +
                      SystemTitle(map_crs));
      }
      continue;
    }
    // SetSelection replaces the old selection, so an empty set clears the layer.
    layer->selectByIds(*ids, Qgis::SelectBehavior::SetSelection);
  }
}

host::Envelope QgisMap::Extent() const {
  QgsRectangle extent = context_.canvas->extent();
  const QgsCoordinateReferenceSystem canvas_crs = CanvasCrs(context_);
  const QgsCoordinateReferenceSystem map_crs = MapCrs(context_);
  // When either system is unknown, or both are the same, the canvas's numbers are returned
  // unchanged.
  if (canvas_crs.isValid() && map_crs.isValid() && canvas_crs != map_crs) {
    // What the canvas shows, as an extent in the working system.
    try {
      // The result is the upright box around the transformed canvas rectangle, so it can cover
      // more ground than the canvas shows.
      extent = QgsCoordinateTransform(canvas_crs, map_crs,
                                      context_.project->transformContext())
                   .transformBoundingBox(extent);
    } catch (const QgsCsException&) {
      RaiseHostError(kHostFail, "The map's extent cannot be taken into " +
                                    SystemTitle(map_crs));
    }
  }
  return {extent.xMinimum(), extent.yMinimum(), extent.xMaximum(),
          extent.yMaximum()};
}

void QgisMap::Refresh() { context_.canvas->refresh(); }

void QgisMap::AddElement(std::shared_ptr<host::IElement> element,
                         int32_t /*z_order*/) {
  if (!element) RaiseHostError(kHostInvalidArgument, "The element is missing");
  QgsAnnotationLayer* layer = context_.project->mainAnnotationLayer();
  // The element comes in the working system, but items must be stored in the annotation layer's
  // own system.
  const QgsGeometry geometry =
      Transformed(RequireQgsGeometry(element->Geometry(), "element geometry"),
                  MapCrs(context_), layer->crs());
  // Only a polygon element whose symbol has style 1 is drawn hollow. Without a symbol, or with
  // another style, it gets the translucent fill.
  auto polygon_element = std::dynamic_pointer_cast<PolygonElement>(element);
  const bool hollow = polygon_element && polygon_element->symbol() &&
                      polygon_element->symbol()->Style() == 1;
  // One above the highest item: z indexes 0, 4 and 2 give 5, and an empty layer gives 0.
  int z = 0;
  for (QgsAnnotationItem* item : layer->items())
    z = std::max(z, item->zIndex() + 1);

  // Items are collected here before the layer is touched, so a geometry that cannot be drawn
  // raises its error without leaving part of the graphic behind.
  std::vector<std::unique_ptr<QgsAnnotationItem>> items;
  // Each part becomes an item of its own: a multipolygon of three parts adds three items, all with
  // the same z index.
  for (auto part = geometry.const_parts_begin();
       part != geometry.const_parts_end(); ++part) {
    // QgsPolygon derives from QgsCurvePolygon, so polygons with straight edges take this branch as
    // well. The item owns the geometry it is built from, hence the clone.
    if (const auto* surface = dynamic_cast<const QgsCurvePolygon*>(*part)) {
      auto item = std::make_unique<QgsAnnotationPolygonItem>(
          static_cast<QgsCurvePolygon*>(surface->clone()));
      item->setSymbol(OutlineSymbol(hollow));
      items.push_back(std::move(item));
    } else if (const auto* curve = dynamic_cast<const QgsCurve*>(*part)) {
      auto item = std::make_unique<QgsAnnotationLineItem>(curve->clone());
      item->setSymbol(QgsLineSymbol::createSimple(
          {{"line_color", "255,0,0,255"}, {"line_width", "0.6"}}));
      items.push_back(std::move(item));
    } else if (const auto* point = dynamic_cast<const QgsPoint*>(*part)) {
      items.push_back(std::make_unique<QgsAnnotationMarkerItem>(*point));
    }
  }
  // Also reached for a geometry without parts.
  if (items.empty()) {
    RaiseHostError(kHostInvalidArgument,
                   "The element's geometry cannot be drawn as a graphic");
  }
  for (auto& item : items) {
    item->setZIndex(z);
    // addItem takes ownership, so the unique_ptr must let go of the item or it would be deleted
    // twice.
    layer->addItem(item.release());
  }
  layer->triggerRepaint();
}

// Reads the selection as it is at this moment and keeps nothing between calls. A shown annotation
// wins outright and gives exactly one geometry; the selected features are read only when there is
// none.
QgisMap::SelectedLines QgisMap::SelectedGeometries() const {
  const QgsCoordinateReferenceSystem map_crs = MapCrs(context_);
  SelectedLines lines;
  // An annotation stays selected inside the Modify Annotations tool after
  // the user has left it, drawn as not selected: it counts only while that
  // tool is the canvas's.
  if (context_.annotations != nullptr &&
      context_.annotations->ShownSelected(context_.canvas)) {
    // With no item behind the selection, control falls through to the active layer.
    if (QgsAnnotationItem* item = context_.annotations->item()) {
      lines.geometries.push_back(Transformed(
          ItemGeometry(*item), context_.annotations->layer()->crs(), map_crs));
      lines.source = QStringLiteral("the selected annotation");
      return lines;
    }
  }
  // Else the selected features of the active line layer.
  QgsMapLayer* active =
      context_.active_layer ? context_.active_layer() : nullptr;
  // qobject_cast accepts null, so an unset callback and a missing active layer both end at the
  // test below.
  auto* layer = qobject_cast<QgsVectorLayer*>(active);
  if (layer == nullptr || !layer->isValid() ||
      layer->geometryType() != QgsWkbTypes::LineGeometry) {
    return lines;
  }
  QgsFeatureIterator iterator = layer->getSelectedFeatures();
  QgsFeature feature;
  while (iterator.nextFeature(feature)) {
    lines.geometries.push_back(
        Transformed(feature.geometry(), layer->crs(), map_crs));
    lines.source = QStringLiteral("feature %1 of the layer '%2'")
                       .arg(feature.id())
                       .arg(layer->name());
  }
  return lines;
}

int32_t QgisMap::ElementSelectionCount() const {
  // Counting reads and transforms each geometry, so a graphic that cannot be taken into the
  // working system raises its error here already.
  return static_cast<int32_t>(SelectedGeometries().geometries.size());
}

std::shared_ptr<host::IElement> QgisMap::SelectedElement(int32_t index) const {
  // Evaluates the selection again, so an index based on an earlier ElementSelectionCount may be
  // out of range by now; the check below catches that.
  SelectedLines lines = SelectedGeometries();
  std::vector<QgsGeometry>& geometries = lines.geometries;
  if (index < 0 || static_cast<size_t>(index) >= geometries.size()) {
    RaiseIndexError("selected element", index,
                    static_cast<int64_t>(geometries.size()));
  }
  // The user sees which line the section takes, beside the panes the
  // library sets.
  if (context_.note) {
    context_.note(QStringLiteral("Section along ") + lines.source);
  }
  // The list is local to this call, so the geometry can be moved out of it.
  return std::make_shared<GraphicElement>(
      MakeHostGeometry(std::move(geometries[index])));
}

}  // namespace quarvik::qgis_host

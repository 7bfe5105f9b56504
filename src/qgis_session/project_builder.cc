// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_session/project_builder.h"

#include <qgsannotationlayer.h>
#include <qgsannotationlineitem.h>
#include <qgsannotationmarkeritem.h>
#include <qgsannotationpointtextitem.h>
#include <qgsannotationpolygonitem.h>
#include <qgscurve.h>
#include <qgscurvepolygon.h>
#include <qgsfillsymbol.h>
#include <qgsgeometry.h>
#include <qgslayertree.h>
#include <qgslayertreegroup.h>
#include <qgslayoutmanager.h>
#include <qgsprintlayout.h>
#include <qgsproject.h>
#include <qgsproviderregistry.h>
#include <qgsrasterlayer.h>
#include <qgsvectorlayer.h>

#include <utility>

#include "map_host/connection.h"
#include "map_host/layers.h"
#include "map_host/map.h"
#include "qgis_host/feature_class.h"
#include "qgis_host/layers.h"

namespace quarvik::qgis_session {
namespace {

// Fills an empty QgsProject from a document outline and returns in BuiltMap what the session needs
// beside it. BuildProject drives the steps: Builder walks the outline and the embedded host's
// layers side by side, creates the QGIS layers and records each data layer in data_layers; MapCrs
// then reads that list to settle the map's system; AddGraphics places the graphics in that system.
// The order therefore matters: layers, then system, then graphics. Created layers, items and
// layouts are handed over to QGIS objects, and BuiltMap keeps only guarded pointers and ids to
// them.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// An empty or unrecognized text gives an invalid system rather than an error, so callers test
// isValid() before using it.
QgsCoordinateReferenceSystem CrsOf(const std::string& srs) {
  QgsCoordinateReferenceSystem crs;
  if (!srs.empty()) crs.createFromUserInput(Text(srs));
  return crs;
}

// Holds references to the project and the result it fills, so it must not outlive either.
// AddLayers has to run before MapCrs, which looks through the layers recorded so far.
class Builder {
 public:
  Builder(QgsProject& project, BuiltMap& built)
      : project_(project), built_(built) {}

  void AddLayers(const std::vector<LayerSpec>& specs,
                 const std::vector<std::shared_ptr<host::ILayer>>& embedded,
                 QgsLayerTreeGroup& parent) {
    // The two lists match by index, and the walk ends with the shorter one: a spec without an
    // embedded counterpart gets no QGIS layer.
    for (size_t i = 0; i < specs.size() && i < embedded.size(); ++i) {
      AddLayer(specs[i], map_host::Opened(embedded[i]), parent);
    }
  }

  // The destination system: the map's own, else the first valid feature
  // layer's.
  QgsCoordinateReferenceSystem MapCrs(const std::string& srs) const {
    const QgsCoordinateReferenceSystem given = CrsOf(srs);
    if (given.isValid()) return given;
    // Only data layers are recorded in this list, so a raster's system is never taken for the map.
    // Tables and layers without a system are stepped over.
    for (const DataLayerPair& pair : built_.data_layers) {
      if (pair.qgis && pair.qgis->isValid() && pair.qgis->isSpatial() &&
          pair.qgis->crs().isValid()) {
        return pair.qgis->crs();
      }
    }
    return {};
  }

 private:
  void AddLayer(const LayerSpec& spec,
                const std::shared_ptr<host::ILayer>& embedded,
                QgsLayerTreeGroup& parent) {
    const QString name = Text(spec.name);
    switch (spec.kind) {
      case LayerSpec::Kind::kGroup: {
        // The node is added before the embedded layer is looked at, so a group without an embedded
        // group still appears in the tree, only empty.
        QgsLayerTreeGroup* node = parent.addGroup(name);
        if (const auto group =
                std::dynamic_pointer_cast<map_host::GroupLayer>(embedded)) {
          AddLayers(spec.layers, group->layers(), *node);
        }
        return;
      }
      case LayerSpec::Kind::kRaster: {
        auto* raster = new QgsRasterLayer(Text(spec.data_path), name,
                                          QStringLiteral("gdal"));
        // The project takes ownership. The false keeps it from putting the layer into the tree by
        // itself, so that the layer stands once, under its own parent.
        project_.addMapLayer(raster, false);
        parent.addLayer(raster);
        return;
      }
      case LayerSpec::Kind::kData:
        // The cast gives null when the embedded layer is of another type; AddVectorLayer then
        // treats it like one that is not there.
        AddVectorLayer(
            spec, std::dynamic_pointer_cast<map_host::TableLayer>(embedded),
            parent);
        return;
    }
  }

  void AddVectorLayer(const LayerSpec& spec,
                      std::shared_ptr<map_host::TableLayer> embedded,
                      QgsLayerTreeGroup& parent) {
    QVariantMap parts;
    // A database (its path already bounded) is not reached at all when the
    // embedded host could not open it: a map cannot make QGIS wait on it
    // again.
    std::string path = spec.data_path;
    // Only connections are held back this way. A file that the embedded host could not open keeps
    // its path, and QGIS still tries it.
    if (map_host::IsDatabaseConnection(path) &&
        !(embedded && embedded->Valid())) {
      path.clear();
    }
    parts.insert(QStringLiteral("path"), Text(path));
    if (!spec.table.empty()) {
      parts.insert(QStringLiteral("layerName"), Text(spec.table));
    }
    if (!spec.open_options.empty()) {
      QStringList options;
      for (const std::string& option : spec.open_options) {
        options.append(Text(option));
      }
      parts.insert(QStringLiteral("openOptions"), options);
    }
    // The provider joins the parts into one source text: path "/d/a.gpkg" with layerName "roads"
    // becomes "/d/a.gpkg|layername=roads".
    const QString source = QgsProviderRegistry::instance()->encodeUri(
        QStringLiteral("ogr"), parts);
    QgsVectorLayer::LayerOptions options;
    // Lets a layer keep an unknown system instead of having QGIS settle one for it. The test of
    // crs() below relies on this to see that the data has none.
    options.skipCrsValidation = true;
    auto* layer = new QgsVectorLayer(source, Text(spec.name),
                                     QStringLiteral("ogr"), options);
    if (embedded && !embedded->Valid() && !layer->isValid()) {
      // What the embedded host found, in GDAL's words, as on that host.
      layer->setCustomProperty(
          QString::fromUtf8(qgis_host::kInvalidReasonProperty),
          Text(embedded->InvalidReason()));
    }
    // Must come after the reason was read above. From here on a non-null `embedded` means a valid
    // layer, which is also what DataLayerPair promises.
    if (!embedded || !embedded->Valid()) embedded.reset();
    if (layer->isValid()) {
      if (!layer->crs().isValid()) {
        // The document's system only fills a gap: data that brings its own keeps it, and an
        // unrecognized text leaves the layer without one.
        const QgsCoordinateReferenceSystem crs = CrsOf(spec.srs);
        if (crs.isValid()) layer->setCrs(crs);
      }
      if (!spec.definition_query.empty()) {
        layer->setSubsetString(Text(spec.definition_query));
      }
      if (!spec.workspace.empty()) {
        layer->setCustomProperty(
            QString::fromUtf8(qgis_host::kWorkspaceProperty),
            Text(spec.workspace));
      }
      if (!spec.selectable) {
        // Clears this one flag and leaves the layer's other flags as they were.
        layer->setFlags(layer->flags() & ~QgsMapLayer::Identifiable);
      }
      if (embedded) {
        // The ids the embedded host found in the data.
        const map_host::IdList ids = embedded->selected_ids();
        QgsFeatureIds selected;
        selected.reserve(static_cast<int>(ids->size()));
        map_host::IdSet::Walk walk(*ids);
        for (int64_t id = 0; walk.Next(&id);) selected.insert(id);
        layer->selectByIds(selected);
      }
    }
    project_.addMapLayer(layer, false);
    parent.addLayer(layer);
    // Invalid layers are recorded too, so that the session can describe them. The QPointer turns
    // null if QGIS deletes the layer.
    built_.data_layers.push_back({spec.json_path, layer, embedded});
  }

  QgsProject& project_;
  BuiltMap& built_;
};

// The symbol is newly allocated and the caller must give it an owner. Hollow means a red outline
// without a fill; otherwise the fill is blue at an alpha of 64 of 255, about a quarter opaque.
QgsFillSymbol* FillSymbol(bool hollow) {
  if (hollow) {
    return QgsFillSymbol::createSimple({{"style", "no"},
                                        {"outline_color", "255,0,0,255"},
                                        {"outline_width", "0.6"}});
  }
  return QgsFillSymbol::createSimple({{"style", "solid"},
                                      {"color", "0,0,255,64"},
                                      {"outline_color", "0,0,255,255"}});
}

// The annotation items of one graphic: one per part.
std::vector<std::unique_ptr<QgsAnnotationItem>> GraphicItems(
    const GraphicSpec& graphic) {
  std::vector<std::unique_ptr<QgsAnnotationItem>> items;
  // Text that is not valid WKT gives a null geometry, and so a graphic without items rather than
  // an error.
  const QgsGeometry geometry = QgsGeometry::fromWkt(Text(graphic.wkt));
  if (geometry.isNull()) return items;
  // A MULTIPOINT of three points gives three items, since each item holds a single part.
  for (auto part = geometry.const_parts_begin();
       part != geometry.const_parts_end(); ++part) {
    if (const auto* surface = dynamic_cast<const QgsCurvePolygon*>(*part)) {
      // The part belongs to `geometry`, which ends with this function, so the item is given a
      // clone to own.
      auto item = std::make_unique<QgsAnnotationPolygonItem>(
          static_cast<QgsCurvePolygon*>(surface->clone()));
      item->setSymbol(FillSymbol(graphic.hollow));
      items.push_back(std::move(item));
    } else if (const auto* curve = dynamic_cast<const QgsCurve*>(*part)) {
      items.push_back(std::make_unique<QgsAnnotationLineItem>(curve->clone()));
    } else if (const auto* point = dynamic_cast<const QgsPoint*>(*part)) {
      // The kind matters for points only: a "text" graphic whose shape is a polygon is drawn as a
      // polygon.
      if (graphic.kind == "text") {
        items.push_back(std::make_unique<QgsAnnotationPointTextItem>(
            Text(graphic.text), QgsPointXY(*point)));
      } else {
        items.push_back(std::make_unique<QgsAnnotationMarkerItem>(*point));
      }
    }
  }
  return items;
}

void AddGraphics(const DocumentOutline& document, QgsProject& project,
                 BuiltMap& built) {
  QgsAnnotationLayer* layer = project.mainAnnotationLayer();
  layer->setCrs(built.crs);
  // Counts graphics, not items, so that the parts of one graphic stay on one level: a graphic of
  // two parts followed by one of a single part gives 0, 0, 1. Later graphics lie on top.
  int z = 0;
  for (const GraphicSpec& graphic : document.graphics) {
    for (auto& item : GraphicItems(graphic)) {
      item->setZIndex(z);
      // The layer takes the item over and names it. The recorded ids let the session tell the
      // document's graphics from those added later.
      const QString id = layer->addItem(item.release());
      built.loaded_annotations.append(id);
      // QGIS selects one item at a time: the first selected graphic's.
      if (graphic.selected && built.selected_annotation.isEmpty()) {
        built.selected_annotation = id;
      }
    }
    ++z;
  }
}

}  // namespace

BuiltMap BuildProject(const DocumentOutline& document,
                      const map_host::HostMap& embedded, QgsProject& project) {
  BuiltMap built;
  built.focus = document.focus;
  project.setTitle(Text(document.name));
  Builder builder(project, built);
  builder.AddLayers(document.layers, embedded.layers(),
                    *project.layerTreeRoot());
  // Reads the layers recorded by AddLayers, so it cannot move above that call; AddGraphics below
  // in turn needs built.crs.
  built.crs = builder.MapCrs(document.srs);
  project.setCrs(built.crs);
  if (document.extent) {
    const auto& e = *document.extent;
    // The false turns off normalizing, so corners given in reverse order are not swapped.
    built.extent = QgsRectangle(e[0], e[1], e[2], e[3], false);
  }
  built.device_width = document.device_width;
  built.device_height = document.device_height;
  AddGraphics(document, project, built);
  if (document.layout_active) {
    // The layout manager takes ownership in addLayout. The defaults are set first, so that the
    // layout has its page when it is added.
    auto* layout = new QgsPrintLayout(&project);
    layout->initializeDefaults();
    layout->setName(QStringLiteral("Layout 1"));
    project.layoutManager()->addLayout(layout);
    built.layout_in_front = true;
  }
  return built;
}

}  // namespace quarvik::qgis_session

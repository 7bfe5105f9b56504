// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_session/qgis_map_session.h"

#include <ogr_geometry.h>
#include <qgsannotationlayer.h>
#include <qgsannotationpolygonitem.h>
#include <qgscoordinatetransform.h>
#include <qgsexception.h>
#include <qgsfillsymbol.h>
#include <qgsfillsymbollayer.h>
#include <qgslayertree.h>
#include <qgslayertreegroup.h>
#include <qgslayertreelayer.h>
#include <qgsmapcanvas.h>
#include <qgsmaptopixel.h>
#include <qgsnetworkaccessmanager.h>
#include <qgsproject.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>
#include <qgswkbtypes.h>

#include <QApplication>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "map_host/application.h"
#include "map_host/data_source.h"
#include "map_host/gdal_guards.h"
#include "map_host/geometry.h"
#include "map_host/graphics.h"
#include "map_host/layers.h"
#include "map_host/map.h"
#include "map_host/projection.h"
#include "qgis_host/annotation_selection.h"
#include "qgis_host/application.h"
#include "qgis_host/feature_class.h"
#include "qgis_host/host_context.h"
#include "qgis_host/map_system.h"
#include "qgis_session/project_builder.h"

namespace quarvik::qgis_session {
namespace {

namespace fs = std::filesystem;

// Runs a map session on QGIS beside an embedded session of the same document. OpenQgisSession sets
// the network guards and creates a Session, whose constructor builds the project, sets up a canvas
// that never draws and hands both to the QGIS application. Queries and actions then go to the QGIS
// layers, while loading, most warnings and the writing of the document stay with the embedded
// session. Selections and added polygons live in QGIS until Save copies them back.
// QgisHostModule's two loaders differ only in where the text comes from.
std::string Quoted(std::string_view name) {
  return "'" + std::string(name) + "'";
}

// The description of the layer at `json_path` among `layers` and their
// sublayers; nullptr when there is none.
map_host::LayerDescription* FindDescription(
    std::vector<map_host::LayerDescription>& layers,
    const std::string& json_path) {
  // Searches depth first. The pointer leads into the caller's vector and holds only as long as
  // that vector is not changed.
  for (map_host::LayerDescription& layer : layers) {
    if (layer.json_path == json_path) return &layer;
    if (auto* found = FindDescription(layer.layers, json_path)) return found;
  }
  return nullptr;
}

// The layer-tree nodes under `group`, each group before its members.
void CollectNodes(QgsLayerTreeGroup& group,
                  std::vector<QgsLayerTreeNode*>& nodes) {
  // Gives tree order from top to bottom, which decides which of several equal names FeaturePoint
  // meets first.
  for (QgsLayerTreeNode* child : group.children()) {
    nodes.push_back(child);
    if (QgsLayerTree::isGroup(child)) {
      CollectNodes(*QgsLayerTree::toGroup(child), nodes);
    }
  }
}

// A geometry of QGIS as the embedded host's (through WKB, exact).
std::shared_ptr<host::IGeometry> EmbeddedGeometry(const QgsGeometry& geometry) {
  // QGIS writes the ISO form of WKB, so the reader is told to expect that variant; the two must
  // agree for shapes with Z or M values.
  const QByteArray wkb = geometry.asWkb();
  OGRGeometry* parsed = nullptr;
  if (OGRGeometryFactory::createFromWkb(wkb.constData(), nullptr, &parsed,
                                        static_cast<size_t>(wkb.size()),
                                        wkbVariantIso) != OGRERR_NONE ||
      parsed == nullptr) {
    throw std::runtime_error("an added graphic cannot be written back");
  }
  return map_host::MakeHostGeometry(std::unique_ptr<OGRGeometry>(parsed));
}

// Works on QgsProject::instance(), which the whole process shares and which both the constructor
// and the destructor clear. Only one Session may therefore live at a time: a second one would
// remove the layers of the first. The callbacks given to the QGIS application capture `this`, so a
// Session must also stay where it was created.
class Session : public map_host::MapSession {
 public:
  Session(std::unique_ptr<map_host::MapSession> embedded,
          const std::string& text, const std::string& base_folder)
      : embedded_(std::move(embedded)) {
    embedded_application_ = std::dynamic_pointer_cast<map_host::Application>(
        embedded_->Application());
    const auto& maps = embedded_application_->document()->maps();
    const auto focus = embedded_application_->document()->FocusMap();
    size_t focus_index = 0;
    for (size_t i = 0; i < maps.size(); ++i) {
      // The map is cast to the interface type first, so that both sides compare as pointers to the
      // same interface. Without a match the index stays 0.
      if (std::static_pointer_cast<host::IMap>(maps[i]) == focus) {
        focus_index = i;
      }
    }
    embedded_map_ = maps.at(focus_index);
    std::error_code error;
    // ReadDocumentOutline needs an absolute folder. In /work, "maps/../data" becomes "/work/data".
    // Passing `error` selects the form of absolute() that does not throw.
    const std::string base =
        fs::absolute(base_folder.empty() ? "." : base_folder, error)
            .lexically_normal()
            .string();
    project_ = QgsProject::instance();
    // The instance may still hold what was loaded before, and BuildProject expects an empty
    // project.
    project_->clear();
    built_ = BuildProject(ReadDocumentOutline(text, base), *embedded_map_,
                          *project_);

    canvas_ = std::make_unique<QgsMapCanvas>();
    canvas_->setFrameShape(QFrame::NoFrame);
    // Headless: nothing is drawn, however often the library asks.
    canvas_->setRenderFlag(false);
    // Size and system come before the extent: the canvas fits an extent to its own proportions, so
    // one set earlier would be fitted to the wrong shape. Showing the widget and processing events
    // lets the new size take effect first.
    canvas_->resize(built_.device_width, built_.device_height);
    canvas_->setDestinationCrs(built_.crs);
    canvas_->setLayers(project_->layerTreeRoot()->layerOrder());
    canvas_->show();
    QApplication::processEvents();
    if (built_.extent) {
      canvas_->setExtent(*built_.extent);
    } else {
      // The full extent of the data, as the embedded host found it.
      const host::Envelope visible = embedded_map_->Extent();
      canvas_->setExtent(
          QgsRectangle(visible.xmin, visible.ymin, visible.xmax, visible.ymax));
    }

    annotations_ = std::make_unique<qgis_host::AnnotationSelection>();
    if (!built_.selected_annotation.isEmpty()) {
      annotations_->Select(project_->mainAnnotationLayer(),
                           built_.selected_annotation);
    }
    qgis_host::HostContext context;
    // The context holds plain pointers to objects this session owns, so they have to live longer
    // than application_; the destructor sees to that.
    context.project = project_;
    context.canvas = canvas_.get();
    context.annotations = annotations_.get();
    context.active_layer = [] { return nullptr; };
    // Copied by value: the answer is fixed when the session opens.
    const bool layout = built_.layout_in_front;
    context.layout_in_front = [layout] { return layout; };
    context.selection_progress = [this](int64_t total, double done) {
      // Both members are read at each call, so SetSelectionProgress may come later than this. The
      // limit itself does not count: with a minimum of 1000, a layer of 1000 features reports
      // nothing and one of 1001 does.
      if (progress_ && total > progress_min_features_) progress_(done);
    };
    context.warn = [this](const std::string& text) {
      new_warnings_.push_back(text);
    };
    context.layer_used = [this](const QgsVectorLayer& layer) {
      NoteUsed(layer);
    };
    application_ = std::make_shared<qgis_host::Application>(context);
  }

  ~Session() override {
    // Taken down in reverse order of dependence: extensions while the application still exists,
    // the application before the selection and the canvas it points to, and the project's layers
    // last, when the canvas no longer shows them.
    application_->ReleaseExtensions();
    application_.reset();
    annotations_.reset();
    canvas_.reset();
    project_->clear();
  }

  std::shared_ptr<host::IApplication> Application() override {
    return application_;
  }

  void AddExtension(std::string_view prog_id,
                    host::ComPtr<host::IUnknown> extension) override {
    application_->AddExtension(prog_id, std::move(extension));
  }

  void ReleaseExtensions() override { application_->ReleaseExtensions(); }

  const std::vector<std::string>& Warnings() const override {
    return embedded_->Warnings();
  }

  // The embedded host's, which tell what opening every layer of the focus
  // map for QGIS told. The system of a layer is warned of after an action
  // that uses it (TakeNewWarnings), as on the embedded host.
  std::vector<std::string> LoadWarnings() override {
    return embedded_->LoadWarnings();
  }

  // What the embedded host has to say of the layers used since (a layer
  // without a system, a system that cannot be transformed into the map's:
  // its words, once each; every layer is open, so the map's system is named
  // when it has one), then what the QGIS host met on the way (a layer left
  // out of a search or selection because its system cannot be reached).
  std::vector<std::string> TakeNewWarnings() override {
    std::vector<std::string> warnings = embedded_->TakeNewWarnings();
    // The exchange leaves the member empty, so each warning is handed out once.
    for (std::string& met : std::exchange(new_warnings_, {})) {
      warnings.push_back(std::move(met));
    }
    return warnings;
  }

  // The map's system is chosen by the same rule on both hosts (the
  // document's srs, else the first valid feature layer's), and the
  // selected line is the document's: the embedded host's check, in its
  // words.
  std::optional<std::string> SectionDistanceWarning() const override {
    return embedded_->SectionDistanceWarning();
  }

  // The document's maps as the embedded host read them, the focus map's
  // layers as QGIS opened them.
  std::vector<map_host::MapDescription> Describe() const override {
    std::vector<map_host::MapDescription> maps = embedded_->Describe();
    // Without a focus map among the descriptions there is nothing to refine, and the embedded
    // host's answer stands.
    if (built_.focus >= maps.size()) return maps;
    const QgsCoordinateReferenceSystem map_crs =
        canvas_->mapSettings().destinationCrs();
    maps[built_.focus].srs = SystemTitle(map_crs);
    auto& layers = maps[built_.focus].layers;
    for (const DataLayerPair& pair : built_.data_layers) {
      map_host::LayerDescription* description =
          FindDescription(layers, pair.json_path);
      // A layer that has been removed from the project keeps the embedded host's description.
      if (description == nullptr || !pair.qgis) continue;
      DescribeLayer(*pair.qgis, map_crs, *description);
    }
    return maps;
  }

  std::optional<std::pair<int32_t, int32_t>> NearestPixel(
      double x, double y) const override {
    // Map coordinates go in and canvas pixels come out, as fractions; the rounding, and the case
    // without a result, are left to NearestWholePixel.
    const QgsPointXY device =
        canvas_->getCoordinateTransform()->transform(x, y);
    return map_host::NearestWholePixel(device.x(), device.y());
  }

  std::pair<double, double> FeaturePoint(std::string_view name,
                                         int64_t fid) const override {
    // Finds the layer, reads the feature, brings its shape into the map's system and picks a point
    // on it. A name or id that leads nowhere throws std::invalid_argument with a text that names
    // it.
    std::vector<QgsLayerTreeNode*> nodes;
    CollectNodes(*project_->layerTreeRoot(), nodes);
    QgsVectorLayer* layer = nullptr;
    bool found = false;
    for (QgsLayerTreeNode* node : nodes) {
      if (node->name().toStdString() != name) continue;
      found = true;
      // The first node with the name decides. If it is a group, `layer` stays null and the call
      // fails, even when a layer of that name follows further down.
      if (QgsLayerTree::isLayer(node)) {
        layer =
            qobject_cast<QgsVectorLayer*>(QgsLayerTree::toLayer(node)->layer());
      }
      // An invalid layer passes this test on purpose, to get the message of its own below. After
      // the loop `layer` cannot be null, since each path with a null pointer has thrown.
      if (layer == nullptr || (layer->isValid() && !layer->isSpatial())) {
        throw std::invalid_argument("layer " + Quoted(name) +
                                    " is not a feature layer");
      }
      break;
    }
    if (!found) {
      throw std::invalid_argument("the focus map has no layer " + Quoted(name));
    }
    if (!layer->isValid()) {
      throw std::invalid_argument("layer " + Quoted(name) +
                                  " is not valid: its data cannot be opened");
    }
    // Noted before the feature is read, so a warning about the layer's system is told even when
    // the id is not found.
    NoteUsed(*layer);
    QgsFeature feature;
    QgsFeatureRequest request(fid);
    request.setNoAttributes();
    if (!layer->dataProvider()->getFeatures(request).nextFeature(feature)) {
      throw std::invalid_argument("layer " + Quoted(name) + " has no feature " +
                                  std::to_string(fid));
    }
    QgsGeometry geometry = feature.geometry();
    if (geometry.isNull() || geometry.isEmpty()) {
      throw std::invalid_argument("feature " + std::to_string(fid) +
                                  " of layer " + Quoted(name) +
                                  " has no geometry");
    }
    const QgsCoordinateReferenceSystem map_crs =
        canvas_->mapSettings().destinationCrs();
    const QgsCoordinateReferenceSystem layer_crs = qgis_host::KnownCrs(*layer);
    // When either system is unknown the coordinates are taken as the map's own.
    if (layer_crs.isValid() && map_crs.isValid() && layer_crs != map_crs) {
      geometry.transform(QgsCoordinateTransform(layer_crs, map_crs,
                                                project_->transformContext()));
    }
    // The centre of a U-shaped polygon can lie outside it, so a point on the shape itself is asked
    // for. flatType drops Z and M, so a PointZ counts as a point and is used directly. If no such
    // point is found, the geometry stays and its box decides below.
    if (QgsWkbTypes::flatType(geometry.wkbType()) != QgsWkbTypes::Point) {
      const QgsGeometry inside = geometry.pointOnSurface();
      if (!inside.isNull() && !inside.isEmpty()) geometry = inside;
    }
    if (QgsWkbTypes::flatType(geometry.wkbType()) == QgsWkbTypes::Point) {
      const QgsPointXY point = geometry.asPoint();
      return {point.x(), point.y()};
    }
    // The last resort: a box from (0, 0) to (10, 4) gives (5, 2).
    return {geometry.boundingBox().center().x(),
            geometry.boundingBox().center().y()};
  }

  void SetSelectionProgress(int64_t min_features,
                            std::function<void(double)> progress) override {
    // Replaces the earlier callback; an empty function turns the reports off.
    progress_min_features_ = min_features;
    progress_ = std::move(progress);
  }

  // The headless canvas never draws (see the constructor).
  int RedrawCount() const override { return 0; }

  void Save(const std::string& path) const override {
    // The embedded session writes the file and knows nothing of changes made in QGIS, so they have
    // to reach it first.
    TakeBackIntoDocument();
    embedded_->Save(path);
  }

 private:
  // `layer` was used: the embedded host learns how its system meets the
  // map's, which it tells next (TakeNewWarnings), as it does when it uses
  // the layer itself.
  void NoteUsed(const QgsVectorLayer& layer) const {
    // Layers are matched by address. One that did not come from the document, or that the embedded
    // host could not open, has no counterpart to tell and is passed over.
    for (const DataLayerPair& pair : built_.data_layers) {
      if (pair.qgis != &layer) continue;
      if (!pair.embedded) return;
      const auto& source = pair.embedded->source();
      if (source && source->systems()) source->systems()->Resolve();
      return;
    }
  }

  // "EPSG:25832", else the system's name; "" for none.
  static std::string SystemCode(const QgsCoordinateReferenceSystem& crs) {
    if (!crs.isValid()) return {};
    if (!crs.authid().isEmpty()) return crs.authid().toStdString();
    return crs.description().isEmpty() ? "(unnamed)"
                                       : crs.description().toStdString();
  }

  // "EPSG:25832 (ETRS89 / UTM zone 32N)".
  static std::string SystemTitle(const QgsCoordinateReferenceSystem& crs) {
    const std::string code = SystemCode(crs);
    const std::string name = crs.description().toStdString();
    // A system without an authority code has its name as the code, so the name is not repeated in
    // brackets.
    if (code.empty() || name.empty() || name == code) return code;
    return code + " (" + name + ")";
  }

  // The description arrives filled in by the embedded host and is overwritten with what QGIS
  // found. Values of an invalid layer are emptied, so that none of the embedded host's remain
  // beside valid = false.
  void DescribeLayer(QgsVectorLayer& layer,
                     const QgsCoordinateReferenceSystem& map_crs,
                     map_host::LayerDescription& description) const {
    description.valid = layer.isValid();
    description.srs = SystemCode(layer.crs());
    // Cleared first, because the extent below is set only when it can be given in the map's
    // system.
    description.extent.reset();
    if (layer.isValid() && layer.isSpatial() && layer.featureCount() > 0) {
      QgsRectangle extent = layer.extent();
      bool transformed = true;
      if (layer.crs().isValid() && map_crs.isValid() &&
          layer.crs() != map_crs) {
        try {
          extent = QgsCoordinateTransform(layer.crs(), map_crs,
                                          project_->transformContext())
                       .transformBoundingBox(extent);
        } catch (const QgsCsException&) {
          // An extent that cannot be transformed is left out, rather than given in the layer's own
          // coordinates, where a reader would take it for the map's.
          transformed = false;
        }
      }
      if (transformed && !extent.isNull()) {
        description.extent = {extent.xMinimum(), extent.yMinimum(),
                              extent.xMaximum(), extent.yMaximum()};
      }
    }
    if (!layer.isValid()) {
      description.feature_count.reset();
      description.selected_count = 0;
      description.fields.clear();
      description.shape_field.clear();
      description.geometry_type.clear();
      description.workspace.clear();
      description.dataset.clear();
      return;
    }
    description.feature_count = layer.dataProvider()->featureCount();
    description.selected_count = layer.selectedFeatureCount();
    const qgis_host::FieldList fields(layer);
    description.fields.clear();
    for (int32_t i = 0; i < fields.FieldCount(); ++i) {
      description.fields.push_back(fields.FieldName(i));
    }
    if (layer.isSpatial()) {
      description.kind = "feature";
      auto data =
          std::make_shared<qgis_host::LayerData>(&layer, qgis_host::MapFrame{});
      const qgis_host::FeatureClass feature_class(data);
      description.shape_field = feature_class.ShapeFieldName();
      description.workspace = feature_class.WorkspacePathName();
      description.dataset = feature_class.DatasetName();
      description.geometry_type = OGRGeometryTypeToName(
          static_cast<OGRwkbGeometryType>(layer.wkbType()));
    } else {
      description.kind = "table";
      description.shape_field.clear();
      description.geometry_type.clear();
      description.workspace.clear();
    }
  }

  // The selections of the QGIS layers and the graphics added to the QGIS
  // project, into the embedded host's document.
  void TakeBackIntoDocument() const {
    // A pair with one side missing or invalid is skipped, so the embedded document keeps the
    // selection it loaded for that layer.
    for (const DataLayerPair& pair : built_.data_layers) {
      if (!pair.embedded || !pair.qgis || !pair.qgis->isValid()) continue;
      const QgsFeatureIds selected = pair.qgis->selectedFeatureIds();
      std::vector<int64_t> ids(selected.begin(), selected.end());
      // QGIS keeps the ids in an unordered set; sorting gives the same order for the same
      // selection.
      std::sort(ids.begin(), ids.end());
      pair.embedded->ReplaceSelection(map_host::IdSet(ids));
    }
    QgsAnnotationLayer* layer = project_->mainAnnotationLayer();
    const auto items = layer->items();
    for (auto it = items.begin(); it != items.end(); ++it) {
      // Loaded items are in the document already, and those in taken_back_ were added by an
      // earlier Save. Without this test, a polygon drawn once and saved twice would appear twice.
      if (built_.loaded_annotations.contains(it.key()) ||
          taken_back_.count(it.key()) != 0) {
        continue;
      }
      const auto* polygon = dynamic_cast<const QgsAnnotationPolygonItem*>(*it);
      // Only polygon items are turned into elements; other kinds are passed over and not marked as
      // taken back.
      if (polygon == nullptr || polygon->geometry() == nullptr) continue;
      auto element = embedded_application_->NewPolygonElement();
      // QgsGeometry takes ownership of the pointer it is given, so it gets a clone and the item
      // keeps its own shape.
      QgsGeometry geometry(polygon->geometry()->clone());
      if (layer->crs().isValid() && built_.crs.isValid() &&
          layer->crs() != built_.crs) {
        geometry.transform(QgsCoordinateTransform(
            layer->crs(), built_.crs, project_->transformContext()));
      }
      element->SetGeometry(EmbeddedGeometry(geometry));
      // The item may have no symbol, and its first symbol layer may be of another type; in both
      // cases `fill` is null and the new element keeps the symbol it was created with.
      const auto* fill = polygon->symbol() == nullptr
                             ? nullptr
                             : dynamic_cast<const QgsSimpleFillSymbolLayer*>(
                                   polygon->symbol()->symbolLayer(0));
      if (fill != nullptr && fill->brushStyle() == Qt::NoBrush) {
        auto symbol = embedded_application_->NewSimpleFillSymbol();
        symbol->SetStyle(1);
        host::QueryHost<host::IFillShapeElement>(element)->SetSymbol(symbol);
      }
      embedded_map_->AddElement(element, 0);
      // Marked only after the element was added: if the conversion throws, the next Save tries
      // this item again.
      taken_back_.insert(it.key());
    }
  }

  std::unique_ptr<map_host::MapSession> embedded_;
  std::shared_ptr<map_host::Application> embedded_application_;
  std::shared_ptr<map_host::HostMap> embedded_map_;
  // The shared instance, not owned: the destructor clears it but does not delete it.
  QgsProject* project_ = nullptr;
  BuiltMap built_;
  std::unique_ptr<QgsMapCanvas> canvas_;
  std::vector<std::string> new_warnings_;
  int64_t progress_min_features_ = 0;
  std::function<void(double)> progress_;
  std::unique_ptr<qgis_host::AnnotationSelection> annotations_;
  std::shared_ptr<qgis_host::Application> application_;
  // The ids of annotation items already copied into the embedded document. Mutable because Save is
  // const and yet has to remember them.
  mutable std::set<QString> taken_back_;
};

std::string ReadWhole(const std::string& path) {
  // Binary mode keeps the bytes as they are in the file, without translating line ends.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that cannot be opened leaves the stream failed without reaching its end, and so throws;
  // an empty file gives an empty text.
  if (!in && !in.eof()) {
    throw map_host::MapDocumentError(path + ": the file cannot be read");
  }
  return text.str();
}

}  // namespace

std::unique_ptr<map_host::MapSession> OpenQgisSession(
    std::unique_ptr<map_host::MapSession> embedded, const std::string& text,
    const std::string& base_folder) {
  // QGIS routes GDAL's requests through its own network manager; without
  // --allow-network the map host's guard goes back in front of GDAL's
  // handler, and every request QGIS's manager is given is sent nowhere.
  map_host::PutHttpGuardInFront();
  // A static is initialized once, so the preprocessor is installed once per process, however many
  // sessions are opened.
  static const QString refusing =
      QgsNetworkAccessManager::setRequestPreprocessor(
          [](QNetworkRequest* request) {
            // Asked at each request rather than at installation, so the answer that holds at that
            // moment counts.
            if (!map_host::NetworkForbidden()) return;
            // Has to come before setUrl, which replaces the address that is reported here.
            map_host::RefuseRequest(
                request->url().toString().toStdString().c_str());
            request->setUrl(QUrl(QStringLiteral("quarvik-refused:")));
          });
  return std::make_unique<Session>(std::move(embedded), text, base_folder);
}

std::unique_ptr<map_host::MapSession> QgisHostModule::Load(
    const std::string& path, const map_host::MapLoadOptions& options) {
  // The embedded host checks and reads the file first.
  auto embedded = map_host::MapSession::Load(path, options);
  // For a bare file name such as "map.json" the parent path is empty, and "." stands in for it
  // below. A file the embedded host rejects with an exception never gets this far, so QGIS sees no
  // part of it.
  const std::string folder = fs::path(path).parent_path().string();
  return OpenQgisSession(std::move(embedded), ReadWhole(path),
                         folder.empty() ? "." : folder);
}

std::unique_ptr<map_host::MapSession> QgisHostModule::LoadFromText(
    std::string_view json, const std::string& base_folder,
    const std::string& name, const map_host::MapLoadOptions& options) {
  auto embedded =
      map_host::MapSession::LoadFromText(json, base_folder, name, options);
  // The outline reader takes a std::string, so the view is copied. The same base folder goes to
  // both hosts, which keeps relative data paths alike.
  return OpenQgisSession(std::move(embedded), std::string(json), base_folder);
}

}  // namespace quarvik::qgis_session

// SPDX-License-Identifier: GPL-2.0-or-later
// The host contract on the QGIS host: the scene as a QGIS project with its
// layer tree, a map canvas of the scene's size, a status bar, the line
// graphic as a line annotation selected through the Modify Annotations
// tool's signal, and a layout designer window in front when the scene says
// so.
#include <qgsadvanceddigitizingdockwidget.h>
#include <qgsannotationlayer.h>
#include <qgsannotationlineitem.h>
#include <qgsannotationmarkeritem.h>
#include <qgsannotationpolygonitem.h>
#include <qgscoordinatetransform.h>
#include <qgsfillsymbol.h>
#include <qgsfillsymbollayer.h>
#include <qgslayertree.h>
#include <qgslinestring.h>
#include <qgsmapcanvas.h>
#include <qgsmaptoolmodifyannotation.h>
#include <qgsproject.h>
#include <qgsstatusbar.h>
#include <qgsvectorlayer.h>

#include <QApplication>
#include <QMainWindow>
#include <memory>

#include "contract_host.h"
#include "qgis_host/annotation_selection.h"
#include "qgis_host/application.h"
#include "qgis_host/geometry.h"
#include "qgis_host/host_context.h"

namespace quarvik::contract {
namespace {

// Builds a QGIS project, canvas and tool from a contract scene and hands back an application over
// them, so that the shared contract can run against QGIS. Open writes the scene's tables, sets up
// the coordinate systems and the canvas, adds the layers recursively, then selects the line
// graphic and raises the layout window if the scene has them. The returned application holds bare
// pointers to objects kept here, so it must not be used after Close. AddedOutlines reads the
// results back from the main annotation layer. Close must come between two Opens, because Open
// replaces the layout window only when the new scene has one.
class QgisHostContract : public ContractHost {
 public:
  std::string Name() const override { return "QgisHost"; }

  std::shared_ptr<host::IApplication> Open(const Scene& given) override {
    const Scene scene = WithTablesWritten(given);
    QgsProject* project = QgsProject::instance();
    project->clear();
    const QgsCoordinateReferenceSystem crs(QString::fromStdString(scene.srs));
    // The scene's places are in the working system; the canvas shows them
    // in its own.
    const QgsCoordinateReferenceSystem working(
        QString::fromStdString(scene.working_srs));
    // Without a valid working system the scene's places are taken to be in the canvas's system
    // already, and to_canvas leaves coordinates as they are.
    const QgsCoordinateReferenceSystem places =
        working.isValid() ? working : crs;
    const QgsCoordinateTransform to_canvas(places, crs,
                                           project->transformContext());
    project->setCrs(crs);
    project->mainAnnotationLayer()->setCrs(crs);

    canvas_ = std::make_unique<QgsMapCanvas>();
    canvas_->setFrameShape(QFrame::NoFrame);
    canvas_->resize(scene.device_width, scene.device_height);
    canvas_->setDestinationCrs(crs);
    canvas_->show();
    // Lets the pending show and resize events be handled before the extent is set, so that the
    // extent is fitted to the scene's device size.
    QApplication::processEvents();

    folder_ = QString::fromStdString(scene.data_folder);
    QList<QgsMapLayer*> layers;
    for (const SceneLayer& layer : scene.layers) {
      AddNode(layer, project->layerTreeRoot(), layers);
    }
    // AddNode appended the layers depth first in scene order, and the canvas draws the first one
    // on top.
    canvas_->setLayers(layers);
    canvas_->setExtent(to_canvas.transformBoundingBox(
        QgsRectangle(scene.extent.xmin, scene.extent.ymin, scene.extent.xmax,
                     scene.extent.ymax)));

    status_bar_ = std::make_unique<QgsStatusBar>();
    dock_ = std::make_unique<QgsAdvancedDigitizingDockWidget>(canvas_.get());
    modify_tool_ = new QgsMapToolModifyAnnotation(canvas_.get(), dock_.get());
    modify_tool_->setParent(canvas_.get());
    annotations_ = std::make_unique<qgis_host::AnnotationSelection>();
    annotations_->WatchCanvas(canvas_.get());
    if (!scene.selected_line.empty()) {
      QgsGeometry line =
          QgsGeometry::fromWkt(QString::fromStdString(scene.selected_line));
      // The annotation layer has the canvas's system, so the graphic is transformed before it
      // becomes an item.
      line.transform(to_canvas);
      QgsAnnotationItem* item = nullptr;
      // A point becomes a marker, which lets a scene select a graphic that is not a line. Other
      // geometries must be a single curve, such as a LINESTRING, since the cast to QgsCurve gives
      // null for anything else.
      if (const auto* point =
              qgsgeometry_cast<const QgsPoint*>(line.constGet())) {
        item = new QgsAnnotationMarkerItem(*point);
      } else {
        // The item takes ownership of its curve, while `line` keeps its own; hence the clone.
        item = new QgsAnnotationLineItem(
            qgsgeometry_cast<const QgsCurve*>(line.constGet())->clone());
      }
      const QString id = project->mainAnnotationLayer()->addItem(item);
      // Selected with the Modify Annotations tool, which is still active.
      canvas_->setMapTool(modify_tool_);
      emit modify_tool_->itemSelected(project->mainAnnotationLayer(), id);
    }
    if (scene.layout_active) {
      designer_ = std::make_unique<QMainWindow>();
      designer_->setWindowTitle(QStringLiteral("Layout 1"));
      designer_->show();
      // Activation takes effect through the event loop, so the events are processed before anyone
      // asks for the active window.
      QApplication::setActiveWindow(designer_.get());
      QApplication::processEvents();
    }

    qgis_host::HostContext context;
    context.project = project;
    context.canvas = canvas_.get();
    context.status_bar = status_bar_.get();
    context.annotations = annotations_.get();
    // No active layer is offered, so a selected graphic can only come from the annotation.
    context.active_layer = [] { return nullptr; };
    // The window is captured as a plain pointer: null when the scene has no layout, otherwise
    // valid until Close destroys the window.
    QMainWindow* designer = designer_.get();
    context.layout_in_front = [designer] {
      return designer != nullptr && QApplication::activeWindow() == designer;
    };
    // Left unset when the scene names no valid working system, so the application can tell that
    // there is none.
    if (working.isValid()) context.working_crs = [working] { return working; };
    return std::make_shared<qgis_host::Application>(context);
  }

  std::vector<AddedOutline> AddedOutlines() override {
    std::vector<AddedOutline> outlines;
    auto items = QgsProject::instance()->mainAnnotationLayer()->items();
    for (QgsAnnotationItem* item : items) {
      auto* polygon = dynamic_cast<QgsAnnotationPolygonItem*>(item);
      // Markers and lines, the scene's selected graphic among them, are not outlines.
      if (polygon == nullptr) continue;
      const auto* fill = dynamic_cast<const QgsSimpleFillSymbolLayer*>(
          polygon->symbol()->symbolLayer(0));
      // The geometry is cloned because QgsGeometry owns what it wraps. An outline counts as hollow
      // only if its first symbol layer is a simple fill with no brush; a symbol layer of another
      // type gives false.
      outlines.push_back(
          {qgis_host::MakeHostGeometry(
               QgsGeometry(polygon->geometry()->clone())),
           fill != nullptr && fill->brushStyle() == Qt::NoBrush});
    }
    return outlines;
  }

  void Close() override {
    // The selection watcher goes while the canvas and tool it watches still exist. The dock
    // outlives the canvas, because the tool deleted with the canvas was built with a pointer to
    // it.
    annotations_.reset();
    designer_.reset();
    QgsProject::instance()->clear();
    canvas_.reset();  // with its tools
    modify_tool_ = nullptr;
    dock_.reset();
    status_bar_.reset();
  }

 private:
  // Adds one scene node under `parent`: a node without a source becomes a group whose children are
  // added recursively, any other a vector layer appended to `layers`. Open must have set folder_
  // first.
  void AddNode(const SceneLayer& layer, QgsLayerTreeGroup* parent,
               QList<QgsMapLayer*>& layers) {
    if (layer.source.empty()) {
      QgsLayerTreeGroup* group =
          parent->addGroup(QString::fromStdString(layer.name));
      for (const SceneLayer& child : layer.children) {
        AddNode(child, group, layers);
      }
      return;
    }
    // The OGR provider takes file and table in one string: folder "/data", source "a.gpkg" and
    // table "wells" give "/data/a.gpkg|layername=wells".
    const QString source = folder_ + "/" +
                           QString::fromStdString(layer.source) +
                           "|layername=" + QString::fromStdString(layer.table);
    auto* vector = new QgsVectorLayer(
        source, QString::fromStdString(layer.name), QStringLiteral("ogr"));
    if (!layer.definition_query.empty()) {
      vector->setSubsetString(QString::fromStdString(layer.definition_query));
    }
    // Replaces the coordinate system the provider read from the data; a layer without one in the
    // scene keeps the provider's.
    if (!layer.srs.empty()) {
      vector->setCrs(
          QgsCoordinateReferenceSystem(QString::fromStdString(layer.srs)));
    }
    QgsFeatureIds ids;
    for (int64_t id : layer.selection) ids.insert(id);
    vector->selectByIds(ids);
    if (!layer.selectable) {
      // Clears only the Identifiable flag and keeps the layer's other flags; this is how a scene
      // layer that is not selectable is expressed in QGIS.
      vector->setFlags(vector->flags() & ~QgsMapLayer::Identifiable);
    }
    // The project takes ownership, and false keeps it from putting the layer into the tree itself;
    // the next line places it in its own group instead.
    QgsProject::instance()->addMapLayer(vector, false);
    parent->addLayer(vector);
    layers.append(vector);
  }

  QString folder_;
  std::unique_ptr<QgsMapCanvas> canvas_;
  std::unique_ptr<QgsStatusBar> status_bar_;
  std::unique_ptr<QgsAdvancedDigitizingDockWidget> dock_;
  // Owned by the canvas, so Close only sets it to null.
  QgsMapToolModifyAnnotation* modify_tool_ = nullptr;
  std::unique_ptr<qgis_host::AnnotationSelection> annotations_;
  std::unique_ptr<QMainWindow> designer_;
};

}  // namespace

// The class is local to its unnamed namespace, so this function is how the contract's tests obtain
// the QGIS host.
std::unique_ptr<ContractHost> MakeContractHost() {
  return std::make_unique<QgisHostContract>();
}

}  // namespace quarvik::contract

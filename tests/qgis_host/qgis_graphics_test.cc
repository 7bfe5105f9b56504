// SPDX-License-Identifier: GPL-2.0-or-later
// What only the QGIS host has: the user's graphic is the line annotation the
// Modify Annotations tool selected (followed through its signals, taken
// into the map's coordinate system), else the selected features of the
// active line layer; and the outline's annotation item.
#include <gtest/gtest.h>
#include <qgsadvanceddigitizingdockwidget.h>
#include <qgsannotationlayer.h>
#include <qgsannotationlineitem.h>
#include <qgsannotationmarkeritem.h>
#include <qgsannotationpolygonitem.h>
#include <qgsfillsymbol.h>
#include <qgslinestring.h>
#include <qgsmapcanvas.h>
#include <qgsmaptoolmodifyannotation.h>
#include <qgsproject.h>
#include <qgssymbollayer.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>

#include <memory>

#include "host/host.h"
#include "platform/error.h"
#include "qgis_host/annotation_selection.h"
#include "qgis_host/application.h"

namespace quarvik::qgis_host {
namespace {

// Runs the QGIS application object against a live project, canvas and Modify Annotations tool, and
// checks where its selected graphics come from and what an added polygon element turns into. The
// selection tests emit the tool's signals, switch map tools or select features, then ask the focus
// map through Graphics() what is selected. AnnotationSelection watches the canvas and reaches the
// application through the HostContext, whose callbacks lead back into the fixture: note_ receives
// messages and active_ names the active layer. QgsProject::instance() is shared by the tests, so
// it is cleared before and after each one.
class QgisGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = QgsProject::instance();
    project_->clear();
    project_->setCrs(crs_);
    canvas_ = std::make_unique<QgsMapCanvas>();
    canvas_->setDestinationCrs(crs_);
    canvas_->resize(500, 500);
    canvas_->setExtent(QgsRectangle(500000, 6200000, 510000, 6210000));
    dock_ = std::make_unique<QgsAdvancedDigitizingDockWidget>(canvas_.get());
    tool_ = new QgsMapToolModifyAnnotation(canvas_.get(), dock_.get());
    // The canvas owns the tool from here on, so tool_ is a plain pointer that dies with canvas_
    // and must not be deleted by the fixture.
    tool_->setParent(canvas_.get());
    selection_.WatchCanvas(canvas_.get());

    lines_ = new QgsVectorLayer("LineString?crs=EPSG:25832", "Lines", "memory");
    QgsFeature first, second;
    first.setGeometry(QgsGeometry::fromWkt(
        "LINESTRING (501000 6201000, 502000 6202000, 503000 6201000)"));
    second.setGeometry(
        QgsGeometry::fromWkt("LINESTRING (504000 6204000, 505000 6205000)"));
    // The memory provider assigns the feature ids, so the tests read them back with AllIds instead
    // of assuming numbers.
    QgsFeatureList line_features{first, second};
    lines_->dataProvider()->addFeatures(line_features);
    points_ = new QgsVectorLayer("Point?crs=EPSG:25832", "Points", "memory");
    QgsFeature point;
    point.setGeometry(QgsGeometry::fromWkt("POINT (501000 6201000)"));
    QgsFeatureList point_features{point};
    points_->dataProvider()->addFeatures(point_features);
    // The project takes ownership of both layers; lines_ and points_ stay valid until the project
    // is cleared in TearDown.
    project_->addMapLayers({lines_, points_});

    HostContext context;
    context.project = project_;
    context.canvas = canvas_.get();
    context.annotations = &selection_;
    context.note = [this](const QString& text) { note_ = text; };
    // Reads active_ at the time of the call, so a test can change the active layer after the
    // application has been built.
    context.active_layer = [this] { return active_; };
    application_ = std::make_shared<Application>(context);
  }

  void TearDown() override {
    // The application goes first because its context holds bare pointers to the canvas and to
    // selection_. The canvas goes before the dock, since deleting the canvas deletes the tool,
    // which was built with a pointer to the dock.
    application_.reset();
    project_->clear();
    canvas_.reset();
    dock_.reset();
  }

  std::shared_ptr<host::IGraphicsContainerSelect> Graphics() {
    return host::QueryHost<host::IGraphicsContainerSelect>(
        host::QueryHost<host::IMxDocument>(application_->Document())
            ->FocusMap());
  }

  // Gathers the ids into a set, whose order is arbitrary: a caller that takes the first value gets
  // one of the features, not a particular one.
  QgsFeatureIds AllIds(QgsVectorLayer* layer) {
    QgsFeatureIds ids;
    QgsFeature feature;
    auto iterator = layer->getFeatures();
    while (iterator.nextFeature(feature)) ids.insert(feature.id());
    return ids;
  }

  const QgsCoordinateReferenceSystem crs_{QStringLiteral("EPSG:25832")};
  QgsProject* project_ = nullptr;
  std::unique_ptr<QgsMapCanvas> canvas_;
  std::unique_ptr<QgsAdvancedDigitizingDockWidget> dock_;
  QgsMapToolModifyAnnotation* tool_ = nullptr;
  QString note_;
  AnnotationSelection selection_;
  QgsVectorLayer* lines_ = nullptr;
  QgsVectorLayer* points_ = nullptr;
  QgsMapLayer* active_ = nullptr;
  std::shared_ptr<Application> application_;
};

TEST_F(QgisGraphicsTest, SelectedAnnotationFollowsTheToolsSignals) {
  // An annotation layer in geographic coordinates: its line comes in map
  // units.
  auto* layer = new QgsAnnotationLayer(
      "Sketch", QgsAnnotationLayer::LayerOptions(project_->transformContext()));
  layer->setCrs(QgsCoordinateReferenceSystem(QStringLiteral("EPSG:4326")));
  project_->addMapLayer(layer);
  const QString id = layer->addItem(new QgsAnnotationLineItem(
      new QgsLineString(QVector<QgsPointXY>{{9.0, 56.0}, {9.1, 56.0}})));
  EXPECT_EQ(Graphics()->ElementSelectionCount(), 0);

  // Selected with the Modify Annotations tool, which is still active.
  canvas_->setMapTool(tool_);
  // The signal is emitted directly, so no mouse event or rendered item is needed to select the
  // annotation.
  emit tool_->itemSelected(layer, id);
  ASSERT_EQ(Graphics()->ElementSelectionCount(), 1);
  auto line = Graphics()->SelectedElement(0)->Geometry();
  EXPECT_EQ(note_, "Section along the selected annotation");
  EXPECT_EQ(line->GeometryType(), host::kGeometryPolyline);
  ASSERT_EQ(line->PointCount(), 2);
  EXPECT_NEAR(line->Point(0)->X(), 500000, 1);  // 9° E is UTM 32's middle
  EXPECT_NEAR(line->Point(0)->Y(), 6206080, 1);
  // A tenth of a degree of longitude at 56° N is about 6.2 km, which puts the second point near
  // 506220.
  EXPECT_GT(line->Point(1)->X(), 506000);

  // An annotation selected wins over the active layer's selection while the
  // tool is active; once the user has gone on to another tool (the
  // annotation no longer shows as selected), the layer's selection counts.
  active_ = lines_;
  // With both lines selected the two sources give different counts: 1 means the annotation was
  // used, 2 the layer.
  lines_->selectByIds(AllIds(lines_));
  EXPECT_EQ(Graphics()->ElementSelectionCount(), 1);
  canvas_->unsetMapTool(tool_);
  EXPECT_EQ(Graphics()->ElementSelectionCount(), 2);
  lines_->selectByIds({AllIds(lines_).values().first()});
  // The element is not used here; the call is made for the note that the next check reads.
  Graphics()->SelectedElement(0);
  EXPECT_EQ(note_, QString("Section along feature %1 of the layer 'Lines'")
                       .arg(AllIds(lines_).values().first()));
  // Both features are selected and the tool is active again, so the count of 2 below comes from
  // the cleared annotation and not from a change of tool.
  lines_->selectByIds(AllIds(lines_));
  canvas_->setMapTool(tool_);

  emit tool_->selectionCleared();
  EXPECT_EQ(Graphics()->ElementSelectionCount(), 2);
  // With no annotation and no active layer, neither source is left. It stays null for the rest of
  // the test, so the layer's features cannot hide a wrong annotation count.
  active_ = nullptr;
  EXPECT_EQ(Graphics()->ElementSelectionCount(), 0);

  // A removed item is no longer selected.
  emit tool_->itemSelected(layer, id);
  layer->removeItem(id);
  EXPECT_EQ(Graphics()->ElementSelectionCount(), 0);

  // A marker selected is one graphic, but not a line.
  const QString marker =
      layer->addItem(new QgsAnnotationMarkerItem(QgsPoint(9.0, 56.0)));
  emit tool_->itemSelected(layer, marker);
  ASSERT_EQ(Graphics()->ElementSelectionCount(), 1);
  EXPECT_EQ(Graphics()->SelectedElement(0)->Geometry()->GeometryType(),
            host::kGeometryPoint);
}

TEST_F(QgisGraphicsTest, ActiveLineLayerStandsInWithItsSelectedFeatures) {
  // Each case selects `selected` features of the layer and expects `count` graphics. The point
  // layer gives 0 although one of its features is selected, because only line layers count.
  struct Case {
    QgsVectorLayer** layer;
    int selected;
    int32_t count;
  } cases[] = {
      {&lines_, 1, 1}, {&lines_, 2, 2}, {&lines_, 0, 0}, {&points_, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE((*c.layer)->name().toStdString() + " " +
                 std::to_string(c.selected));
    active_ = *c.layer;
    QgsFeatureIds ids;
    for (QgsFeatureId id : AllIds(*c.layer)) {
      // Takes ids until the case's number is reached; for 0 the set stays empty, which also clears
      // the selection left by the case before.
      if (static_cast<int>(ids.size()) < c.selected) ids.insert(id);
    }
    (*c.layer)->selectByIds(ids);
    EXPECT_EQ(Graphics()->ElementSelectionCount(), c.count);
  }
  active_ = lines_;
  lines_->selectByIds({AllIds(lines_).values().first()});
  auto line = Graphics()->SelectedElement(0)->Geometry();
  EXPECT_EQ(line->GeometryType(), host::kGeometryPolyline);
  // Either feature may be the one selected, and they have three and two points, so only the lower
  // bound is certain.
  EXPECT_GE(line->PointCount(), 2);
  EXPECT_THROW(Graphics()->SelectedElement(1), platform::RuntimeError);
}

TEST_F(QgisGraphicsTest, OutlineIsAHollowPolygonOnTopInTheMainAnnotationLayer) {
  auto* below = new QgsAnnotationMarkerItem(QgsPoint(501000, 6201000));
  // A z-index other than 0 shows that the outline is placed relative to the items already there:
  // above 4 it must get 5.
  below->setZIndex(4);
  project_->mainAnnotationLayer()->setCrs(crs_);
  project_->mainAnnotationLayer()->addItem(below);
  auto point = application_->DisplayTransformation()->ToMapPoint(250, 250);
  auto element = application_->NewPolygonElement();
  element->SetGeometry(point->Buffer(100));
  auto symbol = application_->NewSimpleFillSymbol();
  // Style 1 is the hollow fill; it must arrive as the QGIS brush style "no" checked below.
  symbol->SetStyle(1);
  host::QueryHost<host::IFillShapeElement>(element)->SetSymbol(symbol);
  host::QueryHost<host::IGraphicsContainer>(
      host::QueryHost<host::IMxDocument>(application_->Document())->FocusMap())
      ->AddElement(element, 0);

  QgsAnnotationPolygonItem* outline = nullptr;
  // AddElement hands back no item id here, so the outline is found by its type; the marker fails
  // the cast and is passed over.
  for (QgsAnnotationItem* item : project_->mainAnnotationLayer()->items()) {
    if (auto* polygon = dynamic_cast<QgsAnnotationPolygonItem*>(item)) {
      outline = polygon;
    }
  }
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->zIndex(), 5);
  EXPECT_EQ(outline->symbol()->symbolLayer(0)->layerType(), "SimpleFill");
  EXPECT_EQ(outline->symbol()->symbolLayer(0)->properties().value("style"),
            "no");
  // QgsGeometry takes ownership of what it is given, hence the clone. The buffer is a polygon, a
  // little smaller than the circle's 31416; with its corners on the circle it needs about 46 of
  // them to come within 100.
  EXPECT_NEAR(QgsGeometry(outline->geometry()->clone()).area(),
              3.14159 * 100 * 100, 100);

  // A geometry of another host, or none, is refused.
  EXPECT_THROW(element->SetGeometry(nullptr), platform::RuntimeError);
}

}  // namespace
}  // namespace quarvik::qgis_host

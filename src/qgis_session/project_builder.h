// SPDX-License-Identifier: GPL-2.0-or-later
// The focus map of a map document as a QGIS project: each feature layer a
// QgsVectorLayer through the ogr provider (its definition query as the
// subset string, its selection selected, `selectable` as the identifiable
// flag, a layer `srs` as the layer's system where the data has none), each
// raster layer a QgsRasterLayer, groups as layer-tree groups, the graphics
// as items of the main annotation layer, the map's `srs` (else the first
// valid feature layer's) as the destination system, `activeView: layout`
// as a print layout in front.
//
// The document has been read by the embedded host first (so its errors and
// warnings are that host's); the builder takes the selections from it, as
// it checked them against the data.
#ifndef QUARVIK_QGIS_SESSION_PROJECT_BUILDER_H_
#define QUARVIK_QGIS_SESSION_PROJECT_BUILDER_H_

#include <qgscoordinatereferencesystem.h>
#include <qgsrectangle.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "qgis_session/document_outline.h"

class QgsProject;
class QgsVectorLayer;

namespace quarvik::map_host {
class HostMap;
class TableLayer;
}  // namespace quarvik::map_host

namespace quarvik::qgis_session {

// One layer on data in both hosts.
struct DataLayerPair {
  std::string json_path;  // "$.maps[0].layers[1]"
  QPointer<QgsVectorLayer> qgis;
  std::shared_ptr<map_host::TableLayer> embedded;  // empty: not valid there
};

// What the project does not hold itself: the display and the graphics.
struct BuiltMap {
  size_t focus = 0;
  std::optional<QgsRectangle> extent;  // as the document gives it
  int device_width = 1000;
  int device_height = 800;
  QgsCoordinateReferenceSystem crs;
  bool layout_in_front = false;
  QString selected_annotation;  // an item of the main annotation layer
  QStringList loaded_annotations;
  std::vector<DataLayerPair> data_layers;  // tree order
};

// Builds the focus map `document` into `project`, which is empty;
// `embedded` is that map as the embedded host read it.
BuiltMap BuildProject(const DocumentOutline& document,
                      const map_host::HostMap& embedded, QgsProject& project);

}  // namespace quarvik::qgis_session

#endif  // QUARVIK_QGIS_SESSION_PROJECT_BUILDER_H_

// SPDX-License-Identifier: GPL-2.0-or-later
// Tables and feature classes on QGIS vector layers: the field list as the
// host shows it (object id at 0, shape at 1, then the attributes), rows and
// features, cursors, the feature class search and selection sets.
#ifndef QUARVIK_QGIS_HOST_FEATURE_CLASS_H_
#define QUARVIK_QGIS_HOST_FEATURE_CLASS_H_

#include <qgsfeature.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "platform/value.h"
#include "qgis_host/map_system.h"

namespace quarvik::qgis_host {

// The field list of a layer: position 0 the object-id field (the provider's
// one primary-key attribute, else "FID"), position 1 the shape field (the
// data source's geometry column, else "Shape"; spatial layers only), then
// the other attributes in order. Lookup by name ignores letter case.
class FieldList : public host::IFields {
 public:
  explicit FieldList(QgsVectorLayer& layer);

  int32_t FieldCount() const override;
  std::string FieldName(int32_t index) const override;
  int32_t FindField(std::string_view name) const override;

  bool has_shape() const { return has_shape_; }
  // The QGIS attribute index of host field `index`; -1 for the object id
  // and the shape. An index outside raises the invalid-argument error.
  int AttributeIndex(int32_t index) const;

 private:
  std::vector<std::string> names_;
  std::vector<int> attributes_;  // per host field
  bool has_shape_;
};

// The value of attribute `index` of `feature` as a variant: null for a null
// value, integers at their width, dates as dates, text as text.
platform::Variant AttributeValue(const QgsFeature& feature, int index);

// The data behind one map layer: the layer itself (its definition query,
// its selection) and, made when first searched, a layer on the same data
// without the definition query (the feature class).
class LayerData {
 public:
  // `frame` is the map the layer is in.
  LayerData(QgsVectorLayer* layer, MapFrame frame);
  ~LayerData();

  // The map layer; a layer removed from the project raises the host's
  // failure.
  QgsVectorLayer& layer() const;
  // The same data without the definition query.
  QgsVectorLayer& unfiltered();
  const std::shared_ptr<const FieldList>& fields();
  // The coordinate system of the map's units.
  QgsCoordinateReferenceSystem MapCrs() const;
  // How `layer` (this layer's data) meets the map now; the frame is told
  // the layer is used (MapFrame::layer_used).
  LayerTransform TransformOf(const QgsVectorLayer& layer) const;
  // Tells the user, once, that the layer is left out of `what`.
  void WarnLeftOut(const std::string& what);
  // The map the layer is in.
  const MapFrame& frame() const { return frame_; }

 private:
  QPointer<QgsVectorLayer> layer_;
  MapFrame frame_;
  bool warned_ = false;
  std::unique_ptr<QgsVectorLayer> unfiltered_;
  std::shared_ptr<const FieldList> fields_;
};

// The layer's custom property naming the folder of its parameter files,
// where that is not the folder of its data (a database layer's).
inline constexpr char kWorkspaceProperty[] = "quarvik2005/workspace";

class FeatureClass : public host::IFeatureClass {
 public:
  explicit FeatureClass(std::shared_ptr<LayerData> data);

  std::string ShapeFieldName() const override;
  std::shared_ptr<host::IFields> Fields() const override;
  // The folder the layer's kWorkspaceProperty names, else the folder
  // holding the data source; a source that is a folder is its own
  // workspace; "" for a source that is not a file (a database).
  std::string WorkspacePathName() const override;
  // The layer's table in its source (a GeoPackage's layer, a database's
  // table), else the base name of its file: what QGIS names a layer after
  // by default ("site — borings" for the table borings of site.gpkg).
  std::string DatasetName() const override;
  // Relation 8: the shape contains the feature's whole geometry; 1: the
  // shape intersects it. The shape's envelope narrows the search first.
  std::shared_ptr<host::IFeatureCursor> Search(
      const host::SpatialFilter& filter, bool recycling) override;

 private:
  std::shared_ptr<LayerData> data_;
};

// The live selection of a layer; empty for a layer that is not valid. Its
// rows come in id order.
class SelectionSet : public host::ISelectionSet {
 public:
  explicit SelectionSet(std::shared_ptr<LayerData> data);

  int32_t Count() const override;
  std::shared_ptr<host::ICursor> Search(bool recycling) override;
  // Reads only the attributes at `sub_fields`, and the geometry only when
  // the shape is among them.
  std::shared_ptr<host::ICursor> SearchSubFields(
      bool recycling, const std::vector<int32_t>& sub_fields) override;

 private:
  std::vector<QgsFeatureId> SortedIds() const;

  std::shared_ptr<LayerData> data_;
};

// The ids of the features of `layer` (its definition query applies) that
// `shape` (in map units, `shape_crs`) holds by `relation` (1 or 8), tested
// in the map's system; at most one with `just_one`. nullopt when the layer
// takes no part: its system cannot be reached from the map's. Raises the
// invalid-argument error for another relation.
std::optional<QgsFeatureIds> FindIds(
    QgsVectorLayer& layer, const QgsGeometry& shape,
    const QgsCoordinateReferenceSystem& shape_crs, int32_t relation,
    bool just_one);

}  // namespace quarvik::qgis_host

#endif  // QUARVIK_QGIS_HOST_FEATURE_CLASS_H_

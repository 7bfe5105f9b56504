// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_host/feature_class.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <qgscoordinatetransform.h>
#include <qgsdatasourceuri.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsgeometryengine.h>
#include <qgsproject.h>
#include <qgsproviderregistry.h>
#include <qgsvectordataprovider.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <limits>
#include <map>

#include "platform/text.h"
#include "qgis_host/geometry.h"
#include "qgis_host/host_error.h"

namespace quarvik::qgis_host {
namespace {

// Presents QGIS vector layers as host tables. LayerData stands behind it all: it guards the map
// layer, makes the field list and the layer without definition query on first need, and knows the
// map's system. FeatureClass::Search reads the unfiltered data through SearchCursor, while
// SelectionSet reads the shown layer through IdCursor; both cursors hand out rows with geometry in
// the map's system. FindIds runs the same ShapeTest but returns only ids. The layer may leave the
// project at any time, so code reaches it through LayerData::layer(), which raises once it is
// gone.
QVariantMap DecodedSource(const QgsVectorLayer& layer) {
  return QgsProviderRegistry::instance()->decodeUri(layer.providerType(),
                                                    layer.source());
}

// The geometry column the data source names for the layer, or "": QGIS
// does not show it for file formats, so it is asked of GDAL.
std::string GeometryColumnOf(const QgsVectorLayer& layer) {
  // Other providers name the column in the source text itself, so no dataset has to be opened.
  if (layer.providerType() != QLatin1String("ogr")) {
    return QgsDataSourceUri(layer.source()).geometryColumn().toStdString();
  }
  const QVariantMap parts = DecodedSource(layer);
  const QByteArray path =
      parts.value(QStringLiteral("path")).toString().toUtf8();
  GDALDatasetUniquePtr dataset(
      GDALDataset::Open(path.constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                        nullptr, nullptr, nullptr));
  if (!dataset) return {};
  OGRLayer* ogr_layer = nullptr;
  const QString name = parts.value(QStringLiteral("layerName")).toString();
  // A layer name in the source wins; otherwise the layer number is used, and 0, the first layer,
  // when that is missing too.
  if (!name.isEmpty()) {
    ogr_layer = dataset->GetLayerByName(name.toUtf8().constData());
  } else {
    ogr_layer =
        dataset->GetLayer(parts.value(QStringLiteral("layerId"), 0).toInt());
  }
  if (ogr_layer == nullptr) return {};
  const char* column = ogr_layer->GetGeometryColumn();
  // The text belongs to the dataset, which closes on return, so it is copied into a string first.
  return column == nullptr ? std::string() : std::string(column);
}

// Ids that fit go out as 32-bit integers and only larger ones as 64-bit: 2147483647 stays 32-bit,
// 2147483648 does not. Callers must therefore accept either width.
platform::Variant IdValue(QgsFeatureId id) {
  if (id >= std::numeric_limits<int32_t>::min() &&
      id <= std::numeric_limits<int32_t>::max()) {
    return static_cast<int32_t>(id);
  }
  return static_cast<int64_t>(id);
}

// A date or time that is not valid leaves its fields at platform::Date's defaults, so a caller
// with only one half passes an empty QDate or QTime for the other.
platform::Date DateOf(const QDate& date, const QTime& time) {
  platform::Date result;
  if (date.isValid()) {
    result.year = date.year();
    result.month = date.month();
    result.day = date.day();
  }
  if (time.isValid()) {
    result.hour = time.hour();
    result.minute = time.minute();
    result.second = time.second();
  }
  return result;
}

// One feature as a host row (`Row` = IRow) or feature (`Row` = IFeature).
template <class Row>
class QgisRow : public Row {
 public:
  QgisRow(QgsFeature feature, std::shared_ptr<const FieldList> fields)
      : feature_(std::move(feature)), fields_(std::move(fields)) {}

  std::shared_ptr<host::IFields> Fields() const override {
    // The interface asks for a pointer to non-const; the cast changes nothing in practice, as
    // FieldList has no method that alters it after construction.
    return std::const_pointer_cast<FieldList>(fields_);
  }

  platform::Variant Value(int32_t index) const override {
    // This comes first because it raises for an index out of range. It gives -1 for both the
    // object id and the shape, so index 0 has to be told apart before the test for a negative
    // attribute.
    const int attribute = fields_->AttributeIndex(index);
    if (index == 0) return IdValue(feature_.id());
    if (attribute < 0) return platform::ObjectRef{};  // the shape
    return AttributeValue(feature_, attribute);
  }

 protected:
  QgsFeature feature_;
  std::shared_ptr<const FieldList> fields_;
};

class QgisFeature : public QgisRow<host::IFeature> {
 public:
  using QgisRow::QgisRow;
  std::shared_ptr<host::IGeometry> Shape() const override {
    return MakeHostGeometry(feature_.geometry());
  }
};

std::shared_ptr<host::IRow> MakeRow(QgsFeature feature,
                                    std::shared_ptr<const FieldList> fields) {
  // Only layers with a shape give rows that are also features; IdCursor::NextFeature relies on
  // this when it casts.
  if (fields->has_shape()) {
    return std::make_shared<QgisFeature>(std::move(feature), std::move(fields));
  }
  return std::make_shared<QgisRow<host::IRow>>(std::move(feature),
                                               std::move(fields));
}

// The relation test of features against one shape, both in the map's
// system, and the box in the layer's system that narrows the search.
class ShapeTest {
 public:
  ShapeTest(QgsGeometry shape, int32_t relation)
      : shape_(std::move(shape)), relation_(relation) {
    // Any other relation is refused here, which lets Test choose between just two cases.
    if (relation_ != host::kSpatialRelContains &&
        relation_ != host::kSpatialRelIntersects) {
      RaiseHostError(kHostInvalidArgument, "The spatial relation " +
                                               std::to_string(relation_) +
                                               " is not supported");
    }
    // Built from the member, since the parameter has been moved from. Preparing the shape once
    // pays off because it is tested against many features.
    engine_.reset(QgsGeometry::createGeometryEngine(shape_.constGet()));
    engine_->prepareGeometry();
  }

  // The search box in the layer's system; false when the shape cannot be
  // taken there.
  bool PlaceIn(const LayerTransform& transform) {
    // The transform is kept for Test, so PlaceIn has to succeed before Test or envelope() is used.
    transform_ = transform;
    const std::optional<QgsGeometry> in_layer = transform_.ToLayer(shape_);
    if (!in_layer) return false;
    box_ = in_layer->boundingBox();
    if (!transform_.identity()) {
      // The shape's edges bend between its points.
      box_.grow(kBoxMargin * std::max(box_.width(), box_.height()));
    }
    return true;
  }
  QgsRectangle envelope() const { return box_; }

  // `geometry` (in the layer's system) against the shape, in the map's.
  bool Test(QgsGeometry& geometry) const {
    // The geometry is transformed in place: after a true result the caller holds it in the map's
    // system. A feature without geometry, or one that cannot be transformed, counts as no match.
    if (geometry.isNull() || !transform_.ToMap(geometry)) return false;
    return relation_ == host::kSpatialRelContains
               ? engine_->contains(geometry.constGet())
               : engine_->intersects(geometry.constGet());
  }
  const LayerTransform& transform() const { return transform_; }

 private:
  // Share of the box's longer side added on every side. A box of 1000 by 400 units grows by 5 each
  // way, to 1010 by 410.
  static constexpr double kBoxMargin = 0.005;
  QgsGeometry shape_;
  int32_t relation_;
  std::unique_ptr<QgsGeometryEngine> engine_;
  LayerTransform transform_;
  QgsRectangle box_;
};

// `feature`'s geometry taken into the map's system by `transform`; a
// feature whose geometry cannot be transformed is handed out without one.
QgsFeature InMapSystem(QgsFeature feature, const LayerTransform& transform) {
  if (transform.identity() || !feature.hasGeometry()) return feature;
  QgsGeometry geometry = feature.geometry();
  if (transform.ToMap(geometry)) {
    feature.setGeometry(geometry);
  } else {
    feature.clearGeometry();
  }
  return feature;
}

// Streams features straight from the provider, without a buffer. With a ShapeTest it passes over
// the features that only touch the search box; without one it returns each feature the request
// yields.
class SearchCursor : public host::IFeatureCursor {
 public:
  SearchCursor(QgsFeatureIterator iterator, std::unique_ptr<ShapeTest> test,
               std::shared_ptr<const FieldList> fields,
               LayerTransform transform)
      : iterator_(std::move(iterator)),
        test_(std::move(test)),
        fields_(std::move(fields)),
        transform_(std::move(transform)) {}

  // Both methods advance the same iterator, so mixed calls share one position.
  std::shared_ptr<host::IRow> NextRow() override { return NextFeature(); }

  std::shared_ptr<host::IFeature> NextFeature() override {
    QgsFeature feature;
    while (iterator_.nextFeature(feature)) {
      // Without a test nothing has moved the geometry yet, so InMapSystem does it here; on the
      // other path Test already has.
      if (!test_) {
        return std::make_shared<QgisFeature>(InMapSystem(feature, transform_),
                                             fields_);
      }
      QgsGeometry in_map = feature.geometry();
      if (!test_->Test(in_map)) continue;
      // Puts back the geometry that Test took into the map's system, so it is not transformed a
      // second time.
      feature.setGeometry(in_map);
      return std::make_shared<QgisFeature>(feature, fields_);
    }
    // Reached at the end, and at once for the default-constructed iterator that Search passes for
    // a layer it cannot place.
    return nullptr;
  }

 private:
  QgsFeatureIterator iterator_;
  std::unique_ptr<ShapeTest> test_;
  std::shared_ptr<const FieldList> fields_;
  LayerTransform transform_;
};

// The rows of a list of ids (sorted), fetched in batches, handed out in id
// order whatever order the provider gives them in.
class IdCursor : public host::IFeatureCursor {
 public:
  // `request` says what of each feature is read (its ids are set here).
  IdCursor(std::shared_ptr<LayerData> data, std::vector<QgsFeatureId> ids,
           QgsFeatureRequest request = {})
      : data_(std::move(data)),
        ids_(std::move(ids)),
        request_(std::move(request)) {}

  // The map yields the smallest id first, and batches are cut from the sorted list, so the order
  // holds across batches as well. The loop is needed because a batch can come back empty when the
  // provider no longer has its ids; the next one is then tried.
  std::shared_ptr<host::IRow> NextRow() override {
    while (true) {
      if (batch_.empty()) {
        if (next_ >= ids_.size()) return nullptr;
        FetchBatch();
        continue;
      }
      auto first = batch_.begin();
      std::shared_ptr<host::IRow> row = MakeRow(
          InMapSystem(std::move(first->second), *transform_), data_->fields());
      batch_.erase(first);
      return row;
    }
  }

  std::shared_ptr<host::IFeature> NextFeature() override {
    // Null at the end, and also for a layer without a shape, whose rows are not features; read
    // those with NextRow.
    return std::dynamic_pointer_cast<host::IFeature>(NextRow());
  }

 private:
  // Ids asked for at a time: 25000 ids are read as 10000, 10000 and 5000.
  static constexpr size_t kBatch = 10000;

  void FetchBatch() {
    const auto& progress = data_->frame().selection_progress;
    const auto total = static_cast<int64_t>(ids_.size());
    // Reports the start once, before the first batch is read.
    if (progress && next_ == 0) progress(total, 0.0);
    const size_t end = std::min(ids_.size(), next_ + kBatch);
    QgsFeatureIds wanted;
    for (size_t i = next_; i < end; ++i) wanted.insert(ids_[i]);
    // Moves on by the ids asked for, not by the features found, so ids without a feature cannot
    // stall the cursor.
    next_ = end;
    // A copy takes this batch's ids, so request_ keeps only what the caller set.
    QgsFeatureRequest request = request_;
    request.setFilterFids(wanted);
    // Fixed at the first fetch, so all rows of this cursor are in one system even if the map's
    // changes meanwhile.
    if (!transform_) transform_.emplace(data_->TransformOf(data_->layer()));
    QgsFeatureIterator iterator = data_->layer().getFeatures(request);
    QgsFeature feature;
    while (iterator.nextFeature(feature)) batch_.emplace(feature.id(), feature);
    if (progress) {
      // After 10000 of 25000 ids this reports 0.4, then 0.8 and 1.0. The total is not zero here,
      // because NextRow fetches only while ids remain.
      progress(total, static_cast<double>(next_) / static_cast<double>(total));
    }
  }

  std::shared_ptr<LayerData> data_;
  std::vector<QgsFeatureId> ids_;
  QgsFeatureRequest request_;
  size_t next_ = 0;
  std::map<QgsFeatureId, QgsFeature> batch_;
  std::optional<LayerTransform> transform_;
};

}  // namespace

FieldList::FieldList(QgsVectorLayer& layer) : has_shape_(layer.isSpatial()) {
  const QgsFields fields = layer.fields();
  int pk = -1;
  if (QgsVectorDataProvider* provider = layer.dataProvider()) {
    const QgsAttributeList keys = provider->pkAttributeIndexes();
    // A key of several attributes cannot serve as one object id, so pk stays -1 and the field is
    // called "FID".
    if (keys.size() == 1) pk = keys.front();
  }
  names_.push_back(pk >= 0 ? fields.at(pk).name().toStdString() : "FID");
  attributes_.push_back(-1);
  if (has_shape_) {
    std::string column = GeometryColumnOf(layer);
    names_.push_back(column.empty() ? "Shape" : column);
    attributes_.push_back(-1);
  }
  // names_ and attributes_ grow together, one entry per host field. With attributes id (the key),
  // name and depth and the geometry column geom, the names are id, geom, name, depth and the
  // attribute indexes -1, -1, 1, 2.
  for (int i = 0; i < fields.count(); ++i) {
    if (i == pk) continue;
    names_.push_back(fields.at(i).name().toStdString());
    attributes_.push_back(i);
  }
}

int32_t FieldList::FieldCount() const {
  return static_cast<int32_t>(names_.size());
}

std::string FieldList::FieldName(int32_t index) const {
  if (index < 0 || index >= FieldCount()) {
    RaiseIndexError("field", index, FieldCount());
  }
  return names_[index];
}

// The first match from position 0 wins, so the object id and shape names take precedence over a
// later attribute of the same name. -1 means no match.
int32_t FieldList::FindField(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (platform::SameTextIgnoringCase(names_[i], name)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int FieldList::AttributeIndex(int32_t index) const {
  if (index < 0 || index >= FieldCount()) {
    RaiseIndexError("field", index, FieldCount());
  }
  return attributes_[index];
}

platform::Variant AttributeValue(const QgsFeature& feature, int index) {
  const QVariant value = feature.attribute(index);
  // Caught before the switch, because a null that still has a type would otherwise convert to 0 or
  // empty text.
  if (!value.isValid() || value.isNull()) return platform::Null{};
  switch (value.type()) {
    case QVariant::Bool:
      return value.toBool();
    case QVariant::Int:
      return static_cast<int32_t>(value.toInt());
    // Unsigned 32-bit values join the 64-bit ones, since 3000000000, for one, does not fit
    // int32_t.
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
      return static_cast<int64_t>(value.toLongLong());
    case QVariant::Double:
      return value.toDouble();
    case QVariant::String:
      return value.toString().toStdString();
    case QVariant::Date:
      return DateOf(value.toDate(), QTime());
    case QVariant::Time: {
      platform::Date time = DateOf(QDate(), value.toTime());
      return time;
    }
    case QVariant::DateTime: {
      const QDateTime date_time = value.toDateTime();
      return DateOf(date_time.date(), date_time.time());
    }
    default:
      // A type with no host counterpart gives an empty object reference, which stays distinct from
      // a null value.
      return platform::ObjectRef{};
  }
}

LayerData::LayerData(QgsVectorLayer* layer, MapFrame frame)
    : layer_(layer), frame_(std::move(frame)) {}

QgsCoordinateReferenceSystem LayerData::MapCrs() const {
  // Asked on each call, so a change of the map's system shows in the next transform.
  return frame_.crs ? frame_.crs() : QgsProject::instance()->crs();
}

LayerTransform LayerData::TransformOf(const QgsVectorLayer& layer) const {
  // The layer as the map shows it, whichever of its two is read.
  if (frame_.layer_used) frame_.layer_used(this->layer());
  return LayerTransform(layer, MapCrs());
}

void LayerData::WarnLeftOut(const std::string& what) {
  // One flag serves all callers, whatever `what` says. It is set before the callback runs, and
  // stays unset while there is no callback to tell.
  if (warned_ || !frame_.warn) return;
  warned_ = true;
  const QgsVectorLayer& shown = layer();
  frame_.warn("layer '" + shown.name().toStdString() + "' is left out of " +
              what + ": its coordinate system " + SystemTitle(shown.crs()) +
              " cannot be reached from the map's " + SystemTitle(MapCrs()));
}

LayerData::~LayerData() = default;

QgsVectorLayer& LayerData::layer() const {
  // The guarded pointer turns null when QGIS deletes the layer, so this check belongs to each
  // access; don't keep the returned reference for later.
  if (layer_.isNull()) {
    RaiseHostError(kHostFail, "The layer was removed from the project");
  }
  return *layer_;
}

QgsVectorLayer& LayerData::unfiltered() {
  QgsVectorLayer& shown = layer();
  // Without a definition query the shown layer already is the full data, and no second layer is
  // opened. The query is looked at on each call, so one set later is honoured.
  if (shown.subsetString().isEmpty()) return shown;
  if (!unfiltered_) {
    QVariantMap parts = DecodedSource(shown);
    parts.remove(QStringLiteral("subset"));
    const QString source =
        QgsProviderRegistry::instance()->encodeUri(shown.providerType(), parts);
    QgsVectorLayer::LayerOptions options;
    // Keeps QGIS from acting on an unknown coordinate system while this helper layer is opened.
    options.skipCrsValidation = true;
    unfiltered_ = std::make_unique<QgsVectorLayer>(
        source, shown.name(), shown.providerType(), options);
    if (!unfiltered_->isValid()) {
      // Dropped before raising, so a later call tries to open the data again instead of returning
      // a broken layer.
      unfiltered_.reset();
      RaiseHostError(kHostFail, "The data of layer " +
                                    shown.name().toStdString() +
                                    " cannot be opened");
    }
    // Also drops a filter that the source carries somewhere other than in its "subset" part.
    unfiltered_->setSubsetString(QString());
  }
  return *unfiltered_;
}

const std::shared_ptr<const FieldList>& LayerData::fields() {
  // Made once and then shared with the cursors and rows, so field positions stay the same for as
  // long as this object lives.
  if (!fields_) fields_ = std::make_shared<const FieldList>(layer());
  return fields_;
}

FeatureClass::FeatureClass(std::shared_ptr<LayerData> data)
    : data_(std::move(data)) {}

std::string FeatureClass::ShapeFieldName() const {
  // The shape is at position 1 whenever the layer has one.
  return data_->fields()->has_shape() ? data_->fields()->FieldName(1) : "";
}

std::shared_ptr<host::IFields> FeatureClass::Fields() const {
  return std::const_pointer_cast<FieldList>(data_->fields());
}

std::string FeatureClass::WorkspacePathName() const {
  const QgsVectorLayer& layer = data_->layer();
  const QString given =
      layer.customProperty(QString::fromUtf8(kWorkspaceProperty)).toString();
  if (!given.isEmpty()) return given.toStdString();
  const QString path =
      DecodedSource(layer).value(QStringLiteral("path")).toString();
  if (path.isEmpty()) return {};
  const QFileInfo info(path);
  // A file /data/site.gpkg gives /data, and a folder /data/shp/ gives /data/shp once the trailing
  // slash is cut below; a lone "/" is left whole.
  QString folder = info.isDir() ? path : info.path();
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder.toStdString();
}

std::string FeatureClass::DatasetName() const {
  const QgsVectorLayer& layer = data_->layer();
  const QVariantMap parts = DecodedSource(layer);
  QString name = parts.value(QStringLiteral("layerName")).toString();
  // Only providers other than "ogr" are asked for a table name, as a plain file path has none.
  if (name.isEmpty() && layer.providerType() != QLatin1String("ogr")) {
    name = QgsDataSourceUri(layer.source()).table();
  }
  if (name.isEmpty()) {
    const QString path = parts.value(QStringLiteral("path")).toString();
    // Cuts just the last suffix: site.v2.shp gives site.v2.
    if (!path.isEmpty()) name = QFileInfo(path).completeBaseName();
  }
  return name.toStdString();
}

std::shared_ptr<host::IFeatureCursor> FeatureClass::Search(
    const host::SpatialFilter& filter, bool /*recycling*/) {
  QgsVectorLayer& layer = data_->unfiltered();
  QgsFeatureRequest request;
  std::unique_ptr<ShapeTest> test;
  // Taken from the layer that is actually read, since its features are what the transform is
  // applied to.
  LayerTransform transform = data_->TransformOf(layer);
  if (filter.geometry) {
    test = std::make_unique<ShapeTest>(
        RequireQgsGeometry(filter.geometry, "search shape"),
        filter.spatial_rel);
    if (!test->PlaceIn(transform)) {
      // Its system cannot be reached: the layer has nothing to offer.
      data_->WarnLeftOut("a search");
      // The caller gets an ordinary cursor that ends at once, not an error, so a search over
      // several layers can go on.
      return std::make_shared<SearchCursor>(QgsFeatureIterator(), nullptr,
                                            data_->fields(), transform);
    }
    // The box only narrows what the provider returns; the exact relation is tested feature by
    // feature in the cursor.
    request.setFilterRect(test->envelope());
  }
  if (!filter.where_clause.empty()) {
    // The clause is evaluated as a QGIS expression and applies together with the box.
    request.setFilterExpression(QString::fromStdString(filter.where_clause));
  }
  return std::make_shared<SearchCursor>(layer.getFeatures(request),
                                        std::move(test), data_->fields(),
                                        std::move(transform));
}

SelectionSet::SelectionSet(std::shared_ptr<LayerData> data)
    : data_(std::move(data)) {}

int32_t SelectionSet::Count() const {
  const QgsVectorLayer& layer = data_->layer();
  // An invalid layer counts as having no selection, in step with SortedIds.
  return layer.isValid() ? static_cast<int32_t>(layer.selectedFeatureCount())
                         : 0;
}

std::vector<QgsFeatureId> SelectionSet::SortedIds() const {
  const QgsVectorLayer& layer = data_->layer();
  std::vector<QgsFeatureId> ids;
  if (layer.isValid()) {
    const QgsFeatureIds selected = layer.selectedFeatureIds();
    ids.assign(selected.begin(), selected.end());
    // QGIS returns the selection as an unordered set, while IdCursor needs sorted ids to keep its
    // rows in order.
    std::sort(ids.begin(), ids.end());
  }
  return ids;
}

std::shared_ptr<host::ICursor> SelectionSet::Search(bool /*recycling*/) {
  // The ids are copied now, so changing the selection while the cursor is read does not disturb
  // it.
  return std::make_shared<IdCursor>(data_, SortedIds());
}

std::shared_ptr<host::ICursor> SelectionSet::SearchSubFields(
    bool /*recycling*/, const std::vector<int32_t>& sub_fields) {
  std::vector<QgsFeatureId> ids = SortedIds();
  QgsFeatureRequest request;
  // With nothing selected the field indexes are not even looked at; otherwise one out of range
  // raises in AttributeIndex.
  if (!ids.empty()) {
    const FieldList& fields = *data_->fields();
    QgsAttributeList attributes;
    bool shape = false;
    for (const int32_t field : sub_fields) {
      const int attribute = fields.AttributeIndex(field);
      // The object id needs no entry, since a feature carries its id anyway. For fields id, geom,
      // name, depth, a list of 0, 1 and 3 asks for attribute 2 and the shape.
      if (attribute >= 0) {
        attributes.append(attribute);
      } else if (field == 1 && fields.has_shape()) {
        shape = true;
      }
    }
    request.setSubsetOfAttributes(attributes);
    if (!shape) request.setFlags(QgsFeatureRequest::NoGeometry);
  }
  return std::make_shared<IdCursor>(data_, std::move(ids), std::move(request));
}

std::optional<QgsFeatureIds> FindIds(
    QgsVectorLayer& layer, const QgsGeometry& shape,
    const QgsCoordinateReferenceSystem& shape_crs, int32_t relation,
    bool just_one) {
  // An unsupported relation raises here, before the layer is read.
  ShapeTest test(shape, relation);
  if (!test.PlaceIn(LayerTransform(layer, shape_crs))) return std::nullopt;
  QgsFeatureRequest request;
  request.setFilterRect(test.envelope());
  // Only ids are returned, so attributes are not read; the geometry still is, for the test.
  request.setNoAttributes();
  QgsFeatureIterator iterator = layer.getFeatures(request);
  QgsFeatureIds ids;
  QgsFeature feature;
  while (iterator.nextFeature(feature)) {
    QgsGeometry geometry = feature.geometry();
    if (!test.Test(geometry)) continue;
    ids.insert(feature.id());
    // Stops at the first match in the provider's order, which is not necessarily the lowest id.
    if (just_one) break;
  }
  // An empty set means the layer was searched without a match, unlike nullopt, which means it
  // could not take part.
  return ids;
}

}  // namespace quarvik::qgis_host

// One OGR data set opened for one map layer, the field list the host shows
// for it, and field values as platform variants.
#ifndef QUARVIK_MAP_HOST_DATA_SOURCE_H_
#define QUARVIK_MAP_HOST_DATA_SOURCE_H_

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "map_host/id_set.h"
#include "platform/value.h"

namespace quarvik::map_host {

// The field list of a table or feature class: the object-id field at 0, the
// shape field at 1 (feature classes only), then the attribute fields.
class FieldList : public host::IFields {
 public:
  explicit FieldList(OGRLayer& layer);

  int32_t FieldCount() const override;
  std::string FieldName(int32_t index) const override;
  int32_t FindField(std::string_view name) const override;

  bool has_shape() const { return has_shape_; }
  // The OGR attribute index of host field `index`; -1 for the object id and
  // the shape.
  int OgrIndex(int32_t index) const;

 private:
  std::vector<std::string> names_;
  bool has_shape_;
};

// What a reader reads of each feature: every field and the geometry, or
// only the listed attributes (OGR indexes, sorted) and maybe the geometry.
struct ReadFields {
  bool all = true;
  std::vector<int> attributes;
  bool geometry = true;
  bool operator==(const ReadFields&) const = default;
};

// An opened data set and the one layer of it the map layer shows. The
// layer's sequential reading is shared: whoever reads it claims it first and
// repositions when someone else moved it in between.
class DataSource {
 public:
  // Opens `path` with GDAL's open options `open_options` ("NAME=VALUE")
  // and its layer `table` (the first layer when empty); nullptr when either
  // cannot be opened, with *reason (optional) saying why in GDAL's words.
  static std::shared_ptr<DataSource> Open(
      const std::string& path, const std::string& table,
      const std::vector<std::string>& open_options = {},
      std::string* reason = nullptr);

  OGRLayer& layer() const { return *layer_; }
  const std::shared_ptr<const FieldList>& fields() const { return fields_; }
  // Whether `id_count` ids are better fetched one by one than found in one
  // pass over the layer.
  bool FetchIdsOneByOne(size_t id_count) const;

  // Makes `reader` the current reader; true when another reader (or nobody)
  // held the layer, so `reader` has to reposition it.
  bool Claim(const void* reader);
  // `reader` is done; the next reader repositions.
  void Release(const void* reader);

  // Reading a selection of more than `min_features` features reports the
  // share read so far (0 to 1) to `progress`; an empty function reports
  // nothing.
  void SetSelectionProgress(int64_t min_features,
                            std::function<void(double)> progress) {
    progress_min_features_ = min_features;
    progress_ = std::move(progress);
  }
  int64_t progress_min_features() const { return progress_min_features_; }
  const std::function<void(double)>& progress() const { return progress_; }
  // Makes the layer read `fields` from here on (OGR's ignored fields),
  // unless it already does.
  void UseReadFields(const ReadFields& fields);

  // The extent of all features; false when the layer has none.
  bool Extent(OGREnvelope& extent);
  // The number of all features (no filter).
  int64_t FeatureCount();

  // How many of `ids` (sorted) the layer holds, where the source can tell
  // without reading its features; nullopt where it cannot.
  std::optional<int64_t> CountExisting(const IdSet& ids);

  // The ids of `ids` (sorted) that the layer holds, in the same order.
  IdSet ExistingIds(const IdSet& ids);

 private:
  DataSource(GDALDatasetUniquePtr dataset, OGRLayer* layer);

  GDALDatasetUniquePtr dataset_;
  OGRLayer* layer_;
  std::shared_ptr<const FieldList> fields_;
  bool random_read_;
  const void* reader_ = nullptr;
  int64_t progress_min_features_ = 0;
  std::function<void(double)> progress_;
  ReadFields read_fields_;
};

// The value of OGR attribute `index` of `feature`: null for an unset or null
// field, dates as Date, 16-, 32- and 64-bit integers at their width.
platform::Variant OgrFieldValue(const OGRFeature& feature, int index);

// The value of a text field holding `bytes`.
platform::Variant TextFieldValue(std::string_view bytes);

// True when the text field value `bytes` is its value-to-text unchanged
// (IRow::TextValue).
bool TextIsItsOwnValue(std::string_view bytes);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_DATA_SOURCE_H_

// SPDX-License-Identifier: MIT
// Feature classes, rows, cursors and selection sets on one DataSource.
#ifndef QUARVIK_MAP_HOST_FEATURE_CLASS_H_
#define QUARVIK_MAP_HOST_FEATURE_CLASS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "map_host/data_source.h"
#include "map_host/feature_reader.h"
#include "map_host/id_set.h"

namespace quarvik::map_host {

// The selection a layer keeps; shared by the layer and its selection sets.
// The ids a map document names may include ids its data lacks: they are
// left out as the selection is read or counted, not when it is loaded.
class SelectionState {
 public:
  SelectionState() = default;
  // `ids` sorted; `verified`: every one of them is in the data.
  SelectionState(IdList ids, bool verified);

  // The ids, perhaps with some the data lacks (searches pass over those).
  const IdList& ids() const { return ids_; }
  // The number of ids of the selection the data of `source` holds.
  int64_t Count(const DataSource& source);
  // The ids the data of `source` holds.
  const IdList& VerifiedIds(const DataSource& source);
  void Replace(IdList ids);

 private:
  IdList ids_ = std::make_shared<const IdSet>();
  bool verified_ = true;
  int64_t count_ = -1;  // once counted
};

// Features (or rows) of `source` whose ids are in `ids`, in the source's
// order; with `sub_fields`, reading only the object id and those fields.
std::shared_ptr<host::ICursor> MakeIdCursor(
    std::shared_ptr<DataSource> source, IdList ids,
    const std::vector<int32_t>* sub_fields);

// Feature ids of `source` passing the attribute filter `where` (none when
// empty) and `test` (made in the map's coordinate system), in the source's
// order; at most one with `just_one`. nullopt when the layer takes no part
// because its coordinate system cannot be reached from the map's (warned).
std::optional<std::vector<int64_t>> FindIds(
    const std::shared_ptr<DataSource>& source,
    std::shared_ptr<const SpatialTest> test, const std::string& where,
    bool just_one);

class FeatureClass : public host::IFeatureClass {
 public:
  FeatureClass(std::shared_ptr<DataSource> source, std::string workspace);

  std::string ShapeFieldName() const override;
  std::shared_ptr<host::IFields> Fields() const override;
  std::string WorkspacePathName() const override;
  std::string DatasetName() const override;
  std::shared_ptr<host::IFeatureCursor> Search(
      const host::SpatialFilter& filter, bool recycling) override;

 private:
  std::shared_ptr<DataSource> source_;
  std::string workspace_;
};

// The live selection of one layer. With no data source (a layer that is not
// valid) the set is empty.
class SelectionSet : public host::ISelectionSet {
 public:
  SelectionSet(std::shared_ptr<DataSource> source,
               std::shared_ptr<SelectionState> state);

  int32_t Count() const override;
  std::shared_ptr<host::ICursor> Search(bool recycling) override;
  std::shared_ptr<host::ICursor> SearchSubFields(
      bool recycling, const std::vector<int32_t>& sub_fields) override;

 private:
  std::shared_ptr<DataSource> source_;
  std::shared_ptr<SelectionState> state_;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_FEATURE_CLASS_H_

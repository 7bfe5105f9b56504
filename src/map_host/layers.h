// SPDX-License-Identifier: MIT
// The layers of a map: layers on a table or feature class of one data
// source, raster layers and group layers.
#ifndef QUARVIK_MAP_HOST_LAYERS_H_
#define QUARVIK_MAP_HOST_LAYERS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "map_host/data_source.h"
#include "map_host/feature_class.h"

namespace quarvik::map_host {

// A layer on a table without geometry: it keeps a selection of rows but is
// not a feature layer.
class TableLayer : public virtual host::IFeatureSelection {
 public:
  // `source` empty: the data could not be opened and the layer is not
  // valid; `selection` (sorted ids) is then kept for the document only.
  // `verified`: the data holds every id of `selection`; else the ids it
  // lacks are left out when the selection is first counted or read.
  TableLayer(std::string name, std::shared_ptr<DataSource> source,
             bool selectable, std::string definition_query, IdList selection,
             bool verified);

  std::string Name() const override { return name_; }
  bool Valid() const override { return source_ != nullptr; }
  std::string InvalidReason() const override {
    return Valid() ? std::string() : invalid_reason_;
  }
  std::shared_ptr<host::ISelectionSet> SelectionSet() const override;
  // Why the data could not be opened (GDAL's words, passwords hidden).
  void SetInvalidReason(std::string reason) {
    invalid_reason_ = std::move(reason);
  }

  bool selectable() const { return selectable_; }
  const std::string& definition_query() const { return definition_query_; }
  const std::shared_ptr<DataSource>& source() const { return source_; }
  // The selected ids the data holds, sorted; empty for a layer that is not
  // valid.
  IdList selected_ids() const;
  // Their number.
  int64_t SelectedCount() const;
  void ReplaceSelection(IdSet ids);

 private:
  std::string name_;
  std::shared_ptr<DataSource> source_;
  bool selectable_;
  std::string definition_query_;
  std::shared_ptr<SelectionState> selection_;
  std::string invalid_reason_;
};

// A layer on a feature class; not valid when its data could not be opened.
class FeatureLayer : public TableLayer, public virtual host::IFeatureLayer {
 public:
  FeatureLayer(std::string name, std::shared_ptr<DataSource> source,
               std::string workspace, bool selectable,
               std::string definition_query, IdList selection, bool verified);

  std::string Name() const override { return TableLayer::Name(); }
  bool Valid() const override { return TableLayer::Valid(); }
  std::string InvalidReason() const override {
    return TableLayer::InvalidReason();
  }
  // Empty for a layer that is not valid.
  std::shared_ptr<host::IFeatureClass> FeatureClass() const override;

 private:
  std::shared_ptr<host::IFeatureClass> feature_class_;
};

class RasterLayer : public virtual host::ILayer {
 public:
  // Not valid when GDAL cannot open `path` as a raster.
  RasterLayer(std::string name, const std::string& path);

  std::string Name() const override { return name_; }
  bool Valid() const override { return dataset_ != nullptr; }
  std::string InvalidReason() const override;
  // Why it is not valid, in GDAL's words ("" when it is).
  const std::string& reason() const { return reason_; }

 private:
  std::string name_;
  GDALDatasetUniquePtr dataset_;
  std::string reason_;
};

class GroupLayer : public virtual host::ICompositeLayer {
 public:
  GroupLayer(std::string name,
             std::vector<std::shared_ptr<host::ILayer>> layers);

  std::string Name() const override { return name_; }
  bool Valid() const override { return true; }
  int32_t Count() const override;
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override;

  const std::vector<std::shared_ptr<host::ILayer>>& layers() const {
    return layers_;
  }

 private:
  std::string name_;
  std::vector<std::shared_ptr<host::ILayer>> layers_;
};

// The place of a layer on data whose data is opened when the layer is
// first handed out (LayerAt, AllLayers): the layer made then is a feature
// layer, a table layer or one that is not valid. Never handed out itself.
class DeferredLayer : public host::ILayer {
 public:
  DeferredLayer(std::string name,
                std::function<std::shared_ptr<host::ILayer>()> open);

  std::string Name() const override { return name_; }
  bool Valid() const override { return Opened()->Valid(); }
  std::string InvalidReason() const override {
    return Opened()->InvalidReason();
  }
  // The layer, opened on the first call.
  const std::shared_ptr<host::ILayer>& Opened() const;
  // Whether its data were opened already (opening them may have failed).
  bool IsOpen() const { return layer_ != nullptr; }

 private:
  std::string name_;
  mutable std::function<std::shared_ptr<host::ILayer>()> open_;
  mutable std::shared_ptr<host::ILayer> layer_;
};

// `layer`, or the layer a DeferredLayer stands for (opened now).
std::shared_ptr<host::ILayer> Opened(
    const std::shared_ptr<host::ILayer>& layer);

// Whether `layer` is opened: anything but a deferred layer not yet opened.
bool IsOpen(const std::shared_ptr<host::ILayer>& layer);

// `layers` and the layers inside their group layers, depth first, deferred
// layers opened.
std::vector<std::shared_ptr<host::ILayer>> AllLayers(
    const std::vector<std::shared_ptr<host::ILayer>>& layers);

// The first layer of `layers` and their group layers called `name`, depth
// first (a deferred layer opened now; no other is opened); nullptr when
// none is.
std::shared_ptr<host::ILayer> FirstLayerNamed(
    const std::vector<std::shared_ptr<host::ILayer>>& layers,
    std::string_view name);

// The layer at `index` of `layers` (a deferred layer opened now); an index
// outside raises the host's invalid-argument error.
std::shared_ptr<host::ILayer> LayerAt(
    const std::vector<std::shared_ptr<host::ILayer>>& layers, int32_t index);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_LAYERS_H_

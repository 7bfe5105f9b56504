// SPDX-License-Identifier: MIT
#include "map_host/layers.h"

#include <cpl_error.h>
#include <gdal_priv.h>

#include <utility>

#include "map_host/gdal_support.h"
#include "map_host/host_error.h"
#include "platform/text.h"

namespace quarvik::map_host {

// The selection sits behind a shared pointer because the sets that SelectionSet() hands out work
// on this same state, not on a copy.
TableLayer::TableLayer(std::string name, std::shared_ptr<DataSource> source,
                       bool selectable, std::string definition_query,
                       IdList selection, bool verified)
    : name_(std::move(name)),
      source_(std::move(source)),
      selectable_(selectable),
      definition_query_(std::move(definition_query)),
      selection_(
          std::make_shared<SelectionState>(std::move(selection), verified)) {}

std::shared_ptr<host::ISelectionSet> TableLayer::SelectionSet() const {
  return std::make_shared<map_host::SelectionSet>(source_, selection_);
}

IdList TableLayer::selected_ids() const {
  // Without data there is nothing to check the ids against, so the answer is an empty set even
  // though `selection_` still holds the document's ids.
  if (!source_) return std::make_shared<const IdSet>();
  return selection_->VerifiedIds(*source_);
}

int64_t TableLayer::SelectedCount() const {
  if (!source_) return 0;
  return selection_->Count(*source_);
}

// Hands over a newly made const set instead of editing the present one, so this call does not
// alter an IdList that a caller already holds.
void TableLayer::ReplaceSelection(IdSet ids) {
  selection_->Replace(std::make_shared<const IdSet>(std::move(ids)));
}

FeatureLayer::FeatureLayer(std::string name, std::shared_ptr<DataSource> source,
                           std::string workspace, bool selectable,
                           std::string definition_query, IdList selection,
                           bool verified)
    : TableLayer(std::move(name), source, selectable,
                 std::move(definition_query), std::move(selection), verified) {
  // The base class was given a copy of `source`, not moved from it, because it is tested and used
  // here; after a move it would be null and no layer would get a feature class.
  if (source) {
    feature_class_ = std::make_shared<map_host::FeatureClass>(
        std::move(source), std::move(workspace));
  }
}

std::shared_ptr<host::IFeatureClass> FeatureLayer::FeatureClass() const {
  return feature_class_;
}

RasterLayer::RasterLayer(std::string name, const std::string& path)
    : name_(std::move(name)) {
  // GDAL can open a file only through a registered driver, so registration has to come before the
  // open.
  EnsureGdalRegistered();
  QuietGdalErrors quiet;
  dataset_.reset(GDALDataset::Open(
      path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
      nullptr, nullptr, nullptr));
  if (!dataset_) {
    // GDAL owns this buffer and later errors overwrite it, so the words are copied into `reason_`
    // at once. The verbose flag above makes a failed open report an error to read here.
    const char* message = CPLGetLastErrorMsg();
    reason_ = message != nullptr && *message != '\0'
                  ? message
                  : "GDAL cannot open it as a raster";
  }
}

std::string RasterLayer::InvalidReason() const {
  return platform::MaskPasswords(reason_);
}

GroupLayer::GroupLayer(std::string name,
                       std::vector<std::shared_ptr<host::ILayer>> layers)
    : name_(std::move(name)), layers_(std::move(layers)) {}

int32_t GroupLayer::Count() const {
  return static_cast<int32_t>(layers_.size());
}

std::shared_ptr<host::ILayer> GroupLayer::Layer(int32_t index) const {
  return LayerAt(layers_, index);
}

DeferredLayer::DeferredLayer(
    std::string name, std::function<std::shared_ptr<host::ILayer>()> open)
    : name_(std::move(name)), open_(std::move(open)) {}

const std::shared_ptr<host::ILayer>& DeferredLayer::Opened() const {
  // `open_` is dropped only after it has returned. If it throws, `layer_` stays null and `open_`
  // stays set, so the next call tries again. It must not return null: the next call would then
  // invoke an empty function.
  if (!layer_) {
    layer_ = open_();
    open_ = nullptr;
  }
  return layer_;
}

std::shared_ptr<host::ILayer> Opened(
    const std::shared_ptr<host::ILayer>& layer) {
  if (const auto deferred = std::dynamic_pointer_cast<DeferredLayer>(layer)) {
    return deferred->Opened();
  }
  return layer;
}

bool IsOpen(const std::shared_ptr<host::ILayer>& layer) {
  const auto deferred = std::dynamic_pointer_cast<DeferredLayer>(layer);
  return !deferred || deferred->IsOpen();
}

std::vector<std::shared_ptr<host::ILayer>> AllLayers(
    const std::vector<std::shared_ptr<host::ILayer>>& layers) {
  std::vector<std::shared_ptr<host::ILayer>> all;
  for (const auto& given : layers) {
    // Opening comes before the group test because the cast must see the real layer, not its
    // placeholder.
    const auto layer = Opened(given);
    all.push_back(layer);
    if (auto group = std::dynamic_pointer_cast<GroupLayer>(layer)) {
      // A group precedes its own contents: A, G(B, C), D gives A, G, B, C, D.
      for (auto& inner : AllLayers(group->layers())) all.push_back(inner);
    }
  }
  return all;
}

std::shared_ptr<host::ILayer> FirstLayerNamed(
    const std::vector<std::shared_ptr<host::ILayer>>& layers,
    std::string_view name) {
  for (const auto& given : layers) {
    // A deferred layer's name is known before its data are opened.
    if (given->Name() == name) return Opened(given);
    // The cast looks at `given` unopened, so a deferred layer with another name is passed over
    // without its data being read. A group's contents are searched before its later siblings.
    if (auto group = std::dynamic_pointer_cast<GroupLayer>(given)) {
      if (auto inner = FirstLayerNamed(group->layers(), name)) return inner;
    }
  }
  return nullptr;
}

std::shared_ptr<host::ILayer> LayerAt(
    const std::vector<std::shared_ptr<host::ILayer>>& layers, int32_t index) {
  // Valid indexes run from 0 to size - 1, so an empty list refuses every index. Testing for a
  // negative value first keeps the cast to an unsigned type meaningful.
  if (index < 0 || static_cast<size_t>(index) >= layers.size()) {
    RaiseHostError(kHostInvalidArgument,
                   "The layer index " + std::to_string(index) +
                       " is outside the " + std::to_string(layers.size()) +
                       " layers");
  }
  return Opened(layers[index]);
}

}  // namespace quarvik::map_host

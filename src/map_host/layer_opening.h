// SPDX-License-Identifier: MIT
// Opening the data of a map document's layer: the data set (a database that
// did not answer is not asked again for the next layer of the document),
// the check of its definition query, the selected ids its data lack, its
// coordinate system, and the layer made of it.
#ifndef QUARVIK_MAP_HOST_LAYER_OPENING_H_
#define QUARVIK_MAP_HOST_LAYER_OPENING_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "map_host/coordinate_system.h"
#include "map_host/document_json.h"
#include "map_host/id_set.h"
#include "map_host/layers.h"
#include "map_host/projection.h"

namespace quarvik::map_host {

// Where a layer on a table or feature class sits in the document, what it
// names and, for a layer that is not valid, why in GDAL's words.
struct OpenedLayer {
  Json::json_pointer pointer;
  std::shared_ptr<TableLayer> layer;
  std::string json_path;  // "$.maps[0].layers[1]"
  std::string source;     // as the document gives it, passwords hidden
  std::string table;
  std::vector<std::string> open_options;  // passwords hidden
  std::string reason;
};

// How many of a map's data sets in files stay open while nobody reads them.
inline constexpr size_t kIdleDataSetsKept = 1;

// What the layers add as their data is opened, which for most layers is
// when they are first needed (DeferredLayer), not when the document is
// read.
struct LayerLog {
  std::vector<OpenedLayer> data_layers;
  // What the reader would warn a user of: a layer whose data cannot be
  // opened, a key the document format does not have, a selected id the
  // data lack. Each names the document and the JSON path, and comes with
  // the place in the document of what it is about.
  std::vector<std::pair<size_t, std::string>> warnings;
  // Warnings whose words are settled when the warnings are next reported
  // (SettleWarnings), with their places.
  std::vector<std::pair<size_t, SettledWarning>> unsettled;
  // Whether the warnings that cost work (LayerSystems') are wanted.
  bool warnings_wanted = true;
  // The progress of long selection reads, also for sources opened later.
  int64_t progress_min_features = 0;
  std::function<void(double)> progress;
  // Connection strings whose database could not be opened, with the
  // reason.
  std::map<std::string, std::string> failed_connections;
  // How long the map's database connections took so far, together.
  std::chrono::steady_clock::duration connecting{};
  // The data sets in files that nobody reads: all but the most recently
  // read are closed until they are read again. A connection to a database
  // or a remote or packed file stays open, since opening it again costs
  // more.
  std::shared_ptr<IdleDataSets> idle_data_sets =
      std::make_shared<IdleDataSets>(kIdleDataSetsKept);
};

// A layer on data as the document gives it, before its data is opened.
struct DataLayerSpec {
  std::string document;  // the document's name in messages
  std::string path;      // "$.maps[0].layers[1]"
  Json::json_pointer pointer;
  std::string name;
  std::string source_text;
  std::string source_path;
  std::string table;
  bool selectable;
  std::string query;
  IdList selection;
  std::vector<std::string> open_options;
  std::string workspace;  // the folder its parameter files are in
  size_t place;           // in document order, for the warnings
  SpatialRef srs;         // its "srs": the system of data that have none
  std::shared_ptr<MapSystem> map_system;
};

// Moves the unsettled warnings of `log` that still have something to say
// into its warnings.
void SettleWarnings(LayerLog& log);

// Opens the data of `spec` and makes its layer (not valid when the data
// cannot be opened), noting it and its warnings in `log`. Raises
// MapDocumentError when the data refuse the layer's definition query.
std::shared_ptr<host::ILayer> OpenDataLayer(
    const DataLayerSpec& spec, const std::shared_ptr<LayerLog>& log);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_LAYER_OPENING_H_

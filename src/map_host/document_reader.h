// SPDX-License-Identifier: MIT
// Reading a map document (JSON) into the host objects of one session.
#ifndef QUARVIK_MAP_HOST_DOCUMENT_READER_H_
#define QUARVIK_MAP_HOST_DOCUMENT_READER_H_

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map_host/application.h"
#include "map_host/layers.h"
#include "map_host/map.h"
#include "map_host/map_session.h"

namespace quarvik::map_host {

using Json = nlohmann::ordered_json;

// A document as read: its JSON (kept for writing it back) and the host
// objects built from it.
struct LoadedDocument {
  Json json;
  // The absolute folder relative paths in the document are taken from.
  std::string base_folder;
  std::shared_ptr<DisplayState> display;
  std::shared_ptr<MxDocument> document;

  // Where each layer on a table or feature class sits in `json`, what it
  // names and, for a layer that is not valid, why in GDAL's words.
  struct DataLayer {
    Json::json_pointer pointer;
    std::shared_ptr<TableLayer> layer;
    std::string json_path;  // "$.maps[0].layers[1]"
    std::string source;     // as the document gives it
    std::string table;
    std::vector<std::string> open_options;
    std::string reason;
  };
  // What the layers add as their data is opened, which for most layers is
  // when they are first needed (DeferredLayer), not when the document is
  // read.
  struct Log {
    std::vector<DataLayer> data_layers;
    // What the reader would warn a user of: a layer whose data cannot be
    // opened, a key the document format does not have, a selected id the
    // data lack. Each names the document and the JSON path, and comes with
    // the place in the document of what it is about.
    std::vector<std::pair<size_t, std::string>> warnings;
    // The progress of long selection reads, also for sources opened later.
    int64_t progress_min_features = 0;
    std::function<void(double)> progress;
    // Connection strings whose database could not be opened, with the
    // reason.
    std::map<std::string, std::string> failed_connections;
  };
  std::shared_ptr<Log> log = std::make_shared<Log>();

  // Each relative path of the document ("source", "raster", "workspace"), with
  // the absolute path it names.
  struct DataPath {
    Json::json_pointer pointer;
    std::string absolute;
  };
  std::vector<DataPath> relative_paths;

  // The "selection" arrays of the document, read as they were parsed
  // without a JSON value per id; each stands in `json` as a marker
  // (SelectionMarker) until the document is written back.
  struct Selection {
    IdList ids;  // the whole-number elements, sorted and without repeats
    // Those elements in document order, where that is not the order of
    // `ids`; empty when it is.
    std::shared_ptr<const std::vector<int64_t>> as_given;
    std::vector<size_t> other_positions;  // where the other elements stood
    Json others = Json::array();          // those elements
  };
  std::vector<Selection> selections;
};

// The index into LoadedDocument::selections of a selection marker.
std::optional<size_t> SelectionMarker(const Json& value);
// The selection array as the document had it.
Json SelectionArray(const LoadedDocument::Selection& selection);
// Opens the data of every layer not opened yet.
void OpenAllLayers(const LoadedDocument& loaded);

// The warnings of `loaded` in document order, every layer opened.
std::vector<std::string> DocumentWarnings(const LoadedDocument& loaded);

// Puts back into `json` every selection marker left in it.
void RestoreSelections(Json& json, const LoadedDocument& loaded);

// Reads `text`, the document called `name` in messages. Raises
// MapDocumentError naming `name`, the JSON path of the bad member and what
// is wrong with it.
LoadedDocument ReadMapDocument(std::string_view text,
                               const std::string& base_folder,
                               const std::string& name,
                               const MapLoadOptions& options = {});

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_DOCUMENT_READER_H_

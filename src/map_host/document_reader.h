// SPDX-License-Identifier: MIT
// Reading a map document (JSON) into the host objects of one session.
#ifndef QUARVIK_MAP_HOST_DOCUMENT_READER_H_
#define QUARVIK_MAP_HOST_DOCUMENT_READER_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map_host/application.h"
#include "map_host/document_json.h"
#include "map_host/layer_opening.h"
#include "map_host/layers.h"
#include "map_host/map.h"
#include "map_host/map_session.h"
#include "map_host/selection_capture.h"

namespace quarvik::map_host {

// A document as read: its JSON (kept for writing it back) and the host
// objects built from it.
struct LoadedDocument {
  Json json;
  // The absolute folder relative paths in the document are taken from.
  std::string base_folder;
  std::shared_ptr<DisplayState> display;
  std::shared_ptr<MxDocument> document;

  // The layers on data as they are opened, and the warnings.
  using DataLayer = OpenedLayer;
  using Log = LayerLog;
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
  using Selection = DocumentSelection;
  std::vector<Selection> selections;

  // The layers whose data file does not exist: their warning costs no
  // data set, so it is given with the document's own (LoadWarnings).
  std::vector<std::shared_ptr<DeferredLayer>> missing_files;
};

// Opens the data of every layer not opened yet.
void OpenAllLayers(const LoadedDocument& loaded);

// The warnings of `loaded` in document order, every layer opened.
std::vector<std::string> DocumentWarnings(const LoadedDocument& loaded);

// The warnings of `loaded` known without opening a data set, in document
// order: the document's own and those of the layers whose data file does
// not exist (opened now, which fails at once).
std::vector<std::string> DocumentLoadWarnings(const LoadedDocument& loaded);

// Reads `text`, the document called `name` in messages. Raises
// MapDocumentError naming `name`, the JSON path of the bad member and what
// is wrong with it. `capacity`: the bytes readable from text.data(); a text
// followed by kTextPadding of them (document_parse.h) is read in place.
LoadedDocument ReadMapDocument(std::string_view text,
                               const std::string& base_folder,
                               const std::string& name,
                               const MapLoadOptions& options = {},
                               size_t capacity = 0);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_DOCUMENT_READER_H_

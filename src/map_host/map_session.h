// SPDX-License-Identifier: MIT
// The embedded map host: a map document (JSON, described in
// src/map_host/README.md) loaded onto GDAL/OGR data, offered to the library
// as the host application.
//
// Errors: a document that cannot be read or written raises MapDocumentError
// (with the JSON path of the member at fault); host operations raise
// platform::RuntimeError with the host's HRESULT.
#ifndef QUARVIK_MAP_HOST_MAP_SESSION_H_
#define QUARVIK_MAP_HOST_MAP_SESSION_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/component.h"
#include "host/host.h"
#include "map_host/map_description.h"

namespace quarvik::map_host {

// A map document that cannot be read (or written). what() names the file,
// the JSON path of the bad member and what is wrong, e.g.
// "map.json: $.maps[0].layers[2].source: expected a string".
// A map document that cannot be read or written. what() is the one line for
// the user; json_path() the member at fault ("$.maps[0].layers[2].source"),
// empty when the fault is the file as a whole.
class MapDocumentError : public std::runtime_error {
 public:
  explicit MapDocumentError(const std::string& message,
                            std::string json_path = {})
      : std::runtime_error(message), json_path_(std::move(json_path)) {}
  const std::string& json_path() const { return json_path_; }

 private:
  std::string json_path_;
};

// How a map document is read.
struct MapLoadOptions {
  // Data on a network file system (/vsicurl/, /vsis3/ and GDAL's other
  // network handlers) or named by a URL is opened only when this is set: a
  // map from someone else must not make the program send requests. Database
  // connections (PG:) are always allowed.
  bool allow_network = false;
  // Whether the warnings that cost work to find are looked for: a layer
  // without a coordinate system is said to be taken in the map's, which
  // may mean opening every layer to find the map's system. Off for a run
  // that shows no warnings.
  bool warnings = true;
};

class MapSession {
 public:
  // Loads the document at `path`; raises MapDocumentError. A layer whose
  // data cannot be opened loads as not valid.
  static std::unique_ptr<MapSession> Load(const std::string& path,
                                          const MapLoadOptions& options = {});
  // Loads a document given as text; relative paths in it are taken from
  // `base_folder`.
  static std::unique_ptr<MapSession> LoadFromText(
      std::string_view json, const std::string& base_folder,
      const std::string& name, const MapLoadOptions& options = {});
  virtual ~MapSession() = default;

  // The host application the library's objects are given as their hook.
  virtual std::shared_ptr<host::IApplication> Application() = 0;
  // Makes `extension` the loaded extension of `prog_id`.
  virtual void AddExtension(std::string_view prog_id,
                            host::ComPtr<host::IUnknown> extension) = 0;
  // Drops every extension reference. Call it before the library that made
  // them is unloaded; the session's destructor drops what is left.
  virtual void ReleaseExtensions() = 0;
  // What a user should hear of the document: a layer whose data cannot be
  // opened, an unknown key, a selected id the data lack; one line each,
  // naming the document and the JSON path.
  virtual const std::vector<std::string>& Warnings() const = 0;
  // The warnings known without opening the layers' data: an unknown key, a
  // layer whose data file does not exist. The warnings of the layers
  // opened later (data that do not open, selected ids they lack) come
  // through TakeNewWarnings as the layers are first needed. A host that
  // opens every layer when it loads gives Warnings().
  virtual std::vector<std::string> LoadWarnings() { return Warnings(); }
  // The warnings that arose after Warnings() or LoadWarnings() was last
  // asked for or this was last called: a layer opened since, a layer used
  // since that has no coordinate system, a layer left out of a search
  // because its coordinate system cannot be transformed.
  virtual std::vector<std::string> TakeNewWarnings() = 0;
  // For a section: the warning its focus map's coordinate system deserves
  // at the centre of the selected line graphic (geographic, or a scale
  // factor beyond 1 % of 1); nullopt when none, or no line is selected.
  virtual std::optional<std::string> SectionDistanceWarning() const = 0;
  // Every map of the document as the host sees it.
  virtual std::vector<MapDescription> Describe() const = 0;
  // The device pixel nearest to map point (x, y) in the active view;
  // nullopt when that pixel lies beyond the range of a pixel position.
  virtual std::optional<std::pair<int32_t, int32_t>> NearestPixel(
      double x, double y) const = 0;
  // A point of feature `fid` of the first layer called `layer` in the focus
  // map (tree order): the point itself, else a point on its surface.
  // Raises std::invalid_argument saying what is missing.
  virtual std::pair<double, double> FeaturePoint(std::string_view layer,
                                                 int64_t fid) const = 0;
  // Reading the selection of a layer of more than `min_features` features
  // reports the share read (0 to 1) to `progress`.
  virtual void SetSelectionProgress(int64_t min_features,
                                    std::function<void(double)> progress) = 0;
  // How often an active view was asked to redraw.
  virtual int RedrawCount() const = 0;
  // Writes the document back: every feature layer's selection as a sorted id
  // list, added graphics appended; relative data paths still name the same
  // data from `path`'s folder. The file is replaced whole or not at all; a
  // failure raises MapDocumentError.
  virtual void Save(const std::string& path) const = 0;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_MAP_SESSION_H_

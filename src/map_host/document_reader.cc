// SPDX-License-Identifier: MIT
#include "map_host/document_reader.h"

#include <cpl_error.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "map_host/connection.h"
#include "map_host/coordinate_system.h"
#include "map_host/data_path.h"
#include "map_host/data_source.h"
#include "map_host/gdal_support.h"
#include "map_host/geometry.h"
#include "map_host/graphics.h"
#include "map_host/id_lookup.h"
#include "map_host/map_session.h"
#include "map_host/projection.h"
#include "platform/nearest_name.h"
#include "platform/text.h"

namespace quarvik::map_host {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kDefaultDeviceWidth = 1000;
constexpr int32_t kDefaultDeviceHeight = 800;
constexpr host::Envelope kDefaultLayoutExtent{0, 0, 297, 210};

// A data path GDAL would fetch over the network: one of its network file
// systems (anywhere in a chain, as in /vsizip//vsicurl/...) or a URL. A
// database connection (PG:) is not one.
bool ReachesTheNetwork(const std::string& data_path) {
  if (IsDatabaseConnection(data_path)) return false;
  std::string lower = data_path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  static constexpr std::string_view kNetworkSystems[] = {
      "/vsicurl", "/vsis3",    "/vsigs",   "/vsiaz",     "/vsiadls",
      "/vsioss",  "/vsiswift", "/vsihdfs", "/vsiwebhdfs"};
  for (std::string_view system : kNetworkSystems) {
    if (lower.find(system) != std::string::npos) return true;
  }
  return lower.find("://") != std::string::npos;
}

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
    path.pop_back();
  }
  return path;
}

// The folder holding `path`; a folder is its own workspace.
std::string WorkspaceOf(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return WithoutTrailingSeparator(path);
  return WithoutTrailingSeparator(fs::path(path).parent_path().string());
}

// Open options as they may be shown: a password's value hidden.
std::vector<std::string> ShownOptions(std::vector<std::string> options) {
  for (std::string& option : options) {
    const size_t equals = option.find('=');
    if (equals != std::string::npos &&
        platform::SameTextIgnoringCase(option.substr(0, equals), "PASSWORD")) {
      option =
          option.substr(0, equals + 1) + std::string(platform::kHiddenPassword);
    }
  }
  return options;
}

// Reads the "selection" arrays of a document while it is parsed: their
// whole-number elements go into an id list instead of the JSON tree, and
// the array is left in the tree as a marker.
class SelectionCapture {
 public:
  explicit SelectionCapture(std::vector<LoadedDocument::Selection>& out)
      : out_(out) {}

  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (array_depth_ >= 0) return InArray(depth, event, parsed);
    if (event == Event::key) {
      key_depth_ = parsed == "selection" ? depth : -1;
      return true;
    }
    if (event == Event::array_start && depth == key_depth_) {
      array_depth_ = depth;
      set_ = IdSet();
      given_.clear();
      sorted_ = true;
      current_ = LoadedDocument::Selection();
      position_ = 0;
      last_ = std::numeric_limits<int64_t>::min();
    }
    key_depth_ = -1;
    return true;
  }

 private:
  bool InArray(int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (depth == array_depth_ && event == Event::array_end) {
      current_.others = std::move(parsed);
      if (sorted_) {
        current_.ids = std::make_shared<const IdSet>(std::move(set_));
      } else {
        std::vector<int64_t> sorted = given_;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        current_.ids = std::make_shared<const IdSet>(sorted);
        current_.as_given =
            std::make_shared<const std::vector<int64_t>>(std::move(given_));
      }
      set_ = IdSet();
      given_ = {};
      parsed = Json::binary({}, out_.size());
      out_.push_back(std::move(current_));
      array_depth_ = -1;
      return true;
    }
    if (depth != array_depth_ + 1) return true;  // inside an element
    if (event == Event::value) {
      const bool whole =
          parsed.is_number_integer() &&
          !(parsed.is_number_unsigned() &&
            parsed.get<uint64_t>() >
                static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
      if (whole) {
        const int64_t id = parsed.get<int64_t>();
        // Rising ids (the common case) are kept as runs; any other order
        // as given.
        if (sorted_ && set_.size() > 0 && id <= last_) {
          sorted_ = false;
          given_ = set_.ToVector();
          set_ = IdSet();
        }
        last_ = id;
        if (sorted_) {
          set_.Append(id);
        } else {
          given_.push_back(id);
        }
        ++position_;
        return false;
      }
      current_.other_positions.push_back(position_++);
      return true;
    }
    if (event == Event::array_start || event == Event::object_start) {
      current_.other_positions.push_back(position_++);
    }
    return true;
  }

  std::vector<LoadedDocument::Selection>& out_;
  int key_depth_ = -1;
  int array_depth_ = -1;
  LoadedDocument::Selection current_;
  IdSet set_;                   // the ids while they rise
  std::vector<int64_t> given_;  // else all of them as given
  bool sorted_ = true;
  size_t position_ = 0;
  int64_t last_ = 0;
};

// How deep arrays and objects may nest in a map document: far beyond what a
// map with group layers needs.
constexpr int kMaxNesting = 100;

// The JSON reader's message without its tag, the input it quotes cut to a
// readable length.
std::string ParseErrorText(std::string message) {
  const size_t end_of_tag = message.find("] ");
  if (end_of_tag != std::string::npos) message.erase(0, end_of_tag + 2);
  constexpr std::string_view kLastRead = "last read: '";
  const size_t quoted = message.find(kLastRead);
  if (quoted != std::string::npos) {
    const size_t start = quoted + kLastRead.size();
    const size_t end = message.rfind('\'');
    if (end != std::string::npos && end >= start) {
      message.replace(quoted + kLastRead.size() - 1, end - start + 2,
                      platform::QuotedInput(std::string_view(message).substr(
                          start, end - start)));
    }
  }
  return message;
}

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

// Checks the definition query of `layer` against its data: a query GDAL
// refuses fails the reading of the document.
void CheckDefinitionQuery(DataSource& source, const DataLayerSpec& layer) {
  if (layer.query.empty()) return;
  std::string message;
  if (!source.AcceptsFilter(layer.query, &message)) {
    throw MapDocumentError(
        layer.document + ": " + layer.path +
        ".definitionQuery: " + "not a valid attribute filter" +
        (message.empty() ? std::string() : ": " + message));
  }
}

// The coordinate system of the data of `spec`: the data's own, else its
// "srs". A geographic system whose coordinates cannot be degrees (a
// GeoJSON file without "crs" holding projected coordinates) is not taken.
SpatialRef LayerSystemOf(DataSource& source, const DataLayerSpec& spec,
                         const std::function<void(std::string)>& warn) {
  SpatialRef own = CoordinateSystemOf(source.schema());
  const std::string where =
      spec.document + ": " + spec.path + ": layer '" + spec.name + "': ";
  // GeoJSON without "crs" says WGS 84 whatever its coordinates are.
  if (own && own->IsGeographic()) {
    OGREnvelope extent;
    constexpr double kMargin = 1e-6;
    if (source.Extent(extent) &&
        (extent.MinX < -180 - kMargin || extent.MaxX > 360 + kMargin ||
         extent.MinY < -90 - kMargin || extent.MaxY > 90 + kMargin)) {
      if (!spec.srs) {
        warn(where + "its data say " + SystemTitle(own.get()) +
             ", a geographic coordinate system, but its coordinates are not "
             "degrees: taken to be in the map's coordinate system (give it "
             "\"srs\")");
      }
      return spec.srs;
    }
  }
  if (own && spec.srs && !SameSystem(own, spec.srs)) {
    warn(where + "its data have their own coordinate system " +
         SystemTitle(own.get()) + "; its \"srs\" " +
         SystemTitle(spec.srs.get()) + " is not used");
  }
  return own ? own : spec.srs;
}

// Opens the data of `spec` and makes its layer, noting it and its warnings
// in `log`.
std::shared_ptr<host::ILayer> OpenDataLayer(
    const DataLayerSpec& spec,
    const std::shared_ptr<LoadedDocument::Log>& shared_log) {
  LoadedDocument::Log& log = *shared_log;
  const std::string& name_ = spec.document;
  const std::string& path = spec.path;
  const std::string& source_text = spec.source_text;
  const std::string& source_path = spec.source_path;
  const std::string& table = spec.table;
  const std::string& query = spec.query;
  std::string name = spec.name;
  IdList selection = spec.selection;
  const auto warn = [&](std::string text) {
    log.warnings.emplace_back(spec.place, std::move(text));
  };
  // Connection strings are shown with their passwords hidden.
  const std::string shown_source = platform::MaskPasswords(source_text);
  // A database that did not answer is not asked again for the next layer:
  // each attempt may wait out the connect timeout.
  std::string connection_key = source_path;
  for (const std::string& option : spec.open_options) {
    connection_key += '\n' + option;
  }
  std::string reason;
  std::shared_ptr<DataSource> source;
  if (auto failed = log.failed_connections.find(connection_key);
      failed != log.failed_connections.end()) {
    reason = failed->second;
  } else {
    source = DataSource::Open(source_path, table, spec.open_options, &reason);
    if (!source && IsDatabaseConnection(source_path) &&
        reason.rfind(DataSource::kDatabaseNotOpened, 0) == 0) {
      log.failed_connections.emplace(connection_key, reason);
    }
  }
  if (source) {
    CheckDefinitionQuery(*source, spec);
    if (log.progress) {
      source->SetSelectionProgress(log.progress_min_features, log.progress);
    }
    // The ids the data lack are named here; a GeoPackage tells whether
    // there are any from its index, without reading its features.
    const auto count = CountExistingIds(*source, selection);
    if (!count || *count != static_cast<int64_t>(selection->size())) {
      IdSet existing = ExistingIds(*source, selection);
      if (existing.size() != selection->size()) {
        std::string missing;
        size_t missing_count = 0;
        size_t hint = 0;
        IdSet::Walk walk(*selection);
        int64_t id = 0;
        while (walk.Next(&id)) {
          if (existing.Contains(id, &hint)) continue;
          if (++missing_count <= 10) {
            missing += (missing.empty() ? "" : ", ") + std::to_string(id);
          }
        }
        if (missing_count > 10) missing += ", ...";
        warn(name_ + ": " + path + ".selection: the data have no feature " +
             missing + " (left out of the selection)");
      }
      selection = std::make_shared<const IdSet>(std::move(existing));
    }
  } else {
    // No password of a connection string reaches a message.
    reason = platform::MaskPasswords(OneLine(reason));
    warn(name_ + ": " + path + ": layer '" + name +
         "' is not valid: cannot open " + shown_source +
         (table.empty() ? "" : " table " + table) + ": " + reason);
  }

  if (source && source->fields()->has_shape()) {
    // Warnings of later searches go to the log while it lasts.
    auto later = [log = std::weak_ptr<LoadedDocument::Log>(shared_log),
                  place = spec.place](std::string text) {
      if (auto alive = log.lock()) {
        alive->warnings.emplace_back(place, std::move(text));
      }
    };
    source->SetSystems(std::make_shared<const LayerSystems>(
        LayerSystemOf(*source, spec, warn), spec.map_system,
        name_ + ": " + path + ": layer '" + name + "'", std::move(later)));
  }

  std::shared_ptr<TableLayer> layer;
  if (source && !source->fields()->has_shape()) {
    layer = std::make_shared<TableLayer>(std::move(name), std::move(source),
                                         spec.selectable, query,
                                         std::move(selection), true);
  } else {
    layer = std::make_shared<FeatureLayer>(std::move(name), std::move(source),
                                           spec.workspace, spec.selectable,
                                           query, std::move(selection), true);
  }
  log.data_layers.push_back({spec.pointer, layer, path, shown_source, table,
                             ShownOptions(spec.open_options), reason});
  return layer;
}

class Reader {
 public:
  Reader(std::string name, fs::path base, const MapLoadOptions& options)
      : name_(std::move(name)), options_(options) {
    result_.base_folder = WithoutTrailingSeparator(base.string());
    base_ = std::move(base);
  }

  LoadedDocument Read(std::string_view text) {
    // The readers below recurse into group layers: a document nested
    // deeper than any map needs is refused before it can exhaust the stack.
    struct TooDeep {};
    SelectionCapture capture(result_.selections);
    const Json::parser_callback_t parse_callback =
        [&capture](int depth, Json::parse_event_t event, Json& parsed) {
          if (depth >= kMaxNesting &&
              (event == Json::parse_event_t::object_start ||
               event == Json::parse_event_t::array_start)) {
            throw TooDeep{};
          }
          return capture(depth, event, parsed);
        };
    try {
      result_.json = Json::parse(text.begin(), text.end(), parse_callback);
    } catch (const TooDeep&) {
      Fail("$", "nested more than " + std::to_string(kMaxNesting) +
                    " arrays and objects deep");
    } catch (const Json::exception& e) {
      // A syntax error, or a number beyond the range of a double.
      Fail("$", "not valid JSON: " + ParseErrorText(e.what()));
    }
    const Json& root = result_.json;
    if (!root.is_object()) Fail("$", "expected an object");
    CheckKeys(root, "$",
              {"device", "activeView", "layout", "focusMap", "maps"});

    auto display = std::make_shared<DisplayState>();
    display->device_width = kDefaultDeviceWidth;
    display->device_height = kDefaultDeviceHeight;
    if (const Json* device = Object(root, "device", "$.device")) {
      CheckKeys(*device, "$.device", {"width", "height"});
      display->device_width =
          PositiveInt(*device, "width", "$.device.width", kDefaultDeviceWidth);
      display->device_height = PositiveInt(*device, "height", "$.device.height",
                                           kDefaultDeviceHeight);
    }
    result_.display = display;

    bool layout_active = false;
    if (auto view = String(root, "activeView", "$.activeView")) {
      if (*view == "layout") {
        layout_active = true;
      } else if (*view != "map") {
        Fail("$.activeView", "expected \"map\" or \"layout\"");
      }
    }

    host::Envelope layout_extent = kDefaultLayoutExtent;
    if (const Json* layout = Object(root, "layout", "$.layout")) {
      CheckKeys(*layout, "$.layout", {"extent"});
      if (const Json* extent = Find(*layout, "extent")) {
        layout_extent = ReadExtent(*extent, "$.layout.extent");
      }
    }

    const Json* maps = Find(root, "maps");
    if (maps == nullptr) Fail("$.maps", "missing");
    if (!maps->is_array()) Fail("$.maps", "expected an array");

    int64_t focus = 0;
    if (const Json* focus_value = Find(root, "focusMap")) {
      focus = WholeNumber(*focus_value, "$.focusMap");
    }
    if (focus < 0 || static_cast<size_t>(focus) >= maps->size()) {
      Fail("$.focusMap", std::to_string(focus) + " is outside the " +
                             std::to_string(maps->size()) + " maps");
    }

    std::vector<std::shared_ptr<HostMap>> host_maps;
    for (size_t i = 0; i < maps->size(); ++i) {
      host_maps.push_back(
          ReadMap((*maps)[i], "$.maps[" + std::to_string(i) + "]",
                  Json::json_pointer("/maps/" + std::to_string(i))));
    }
    result_.document = std::make_shared<MxDocument>(
        std::move(host_maps), static_cast<size_t>(focus),
        std::make_shared<PageLayout>(layout_extent, display), layout_active);
    return std::move(result_);
  }

 private:
  [[noreturn]] void Fail(const std::string& path,
                         const std::string& what) const {
    throw MapDocumentError(name_ + ": " + path + ": " + what);
  }

  // Warns of each key of `object` (at `path`) that is not in `known`,
  // naming the known key it most resembles.
  void CheckKeys(const Json& object, const std::string& path,
                 std::initializer_list<std::string_view> known) {
    for (const auto& [key, value] : object.items()) {
      if (std::find(known.begin(), known.end(), key) != known.end()) continue;
      const std::string near =
          platform::NearestName(key, std::span(known.begin(), known.size()), 2,
                                platform::LetterCase::kIgnored);
      Warn(
          name_ + ": " + path + "." + key + ": unknown key, ignored" +
          (near.empty() ? std::string() : " (did you mean \"" + near + "\"?)"));
    }
  }

  static const Json* Find(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  std::optional<std::string> String(const Json& object, const char* key,
                                    const std::string& path) const {
    const Json* value = Find(object, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) Fail(path, "expected a string");
    return value->get<std::string>();
  }

  bool Bool(const Json& object, const char* key, const std::string& path,
            bool default_value) const {
    const Json* value = Find(object, key);
    if (value == nullptr) return default_value;
    if (!value->is_boolean()) Fail(path, "expected true or false");
    return value->get<bool>();
  }

  const Json* Object(const Json& object, const char* key,
                     const std::string& path) const {
    const Json* value = Find(object, key);
    if (value != nullptr && !value->is_object()) {
      Fail(path, "expected an object");
    }
    return value;
  }

  const Json* Array(const Json& object, const char* key,
                    const std::string& path) const {
    const Json* value = Find(object, key);
    if (value != nullptr && !value->is_array()) {
      Fail(path, "expected an array");
    }
    return value;
  }

  int64_t WholeNumber(const Json& value, const std::string& path) const {
    if (value.is_number_unsigned()) {
      if (value.get<uint64_t>() >
          static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        Fail(path, "the number is too large");
      }
      return static_cast<int64_t>(value.get<uint64_t>());
    }
    if (!value.is_number_integer()) Fail(path, "expected a whole number");
    return value.get<int64_t>();
  }

  int32_t PositiveInt(const Json& object, const char* key,
                      const std::string& path, int32_t default_value) const {
    const Json* value = Find(object, key);
    if (value == nullptr) return default_value;
    if (!value->is_number_integer() || WholeNumber(*value, path) <= 0 ||
        WholeNumber(*value, path) > std::numeric_limits<int32_t>::max()) {
      Fail(path, "expected a whole number greater than 0");
    }
    return static_cast<int32_t>(value->get<int64_t>());
  }

  host::Envelope ReadExtent(const Json& value, const std::string& path) const {
    if (!value.is_array() || value.size() != 4 ||
        !std::all_of(value.begin(), value.end(),
                     [](const Json& v) { return v.is_number(); })) {
      Fail(path, "expected an array of 4 numbers [xmin, ymin, xmax, ymax]");
    }
    host::Envelope extent{value[0].get<double>(), value[1].get<double>(),
                          value[2].get<double>(), value[3].get<double>()};
    if (extent.Width() == 0) Fail(path, "the extent has zero width");
    if (extent.Height() == 0) Fail(path, "the extent has zero height");
    if (extent.Width() < 0) Fail(path, "xmax is less than xmin");
    if (extent.Height() < 0) Fail(path, "ymax is less than ymin");
    return extent;
  }

  // Refuses a data path that reaches the network unless that is allowed.
  void CheckReach(const std::string& data_path, const std::string& path) const {
    if (options_.allow_network || !ReachesTheNetwork(data_path)) return;
    Fail(path, platform::QuotedInput(platform::MaskPasswords(data_path)) +
                   " is on a network file system or a URL; give "
                   "--allow-network to open it");
  }

  std::string Resolve(const std::string& data_path,
                      const Json::json_pointer& pointer) {
    std::string resolved = ResolvedDataPath(base_.string(), data_path);
    if (IsFilePath(data_path) && !fs::path(data_path).is_absolute()) {
      result_.relative_paths.push_back({pointer, resolved});
    }
    return resolved;
  }

  std::shared_ptr<HostMap> ReadMap(const Json& value, const std::string& path,
                                   const Json::json_pointer& pointer) {
    if (!value.is_object()) Fail(path, "expected an object");
    CheckKeys(value, path, {"name", "extent", "layers", "graphics", "srs"});
    std::string name = String(value, "name", path + ".name").value_or("Layers");
    map_system_ = std::make_shared<MapSystem>(ReadSystem(value, path + ".srs"));
    std::optional<host::Envelope> extent;
    if (const Json* extent_value = Find(value, "extent")) {
      extent = ReadExtent(*extent_value, path + ".extent");
    }

    std::vector<std::shared_ptr<host::ILayer>> layers;
    if (const Json* list = Array(value, "layers", path + ".layers")) {
      layers = ReadLayers(*list, path + ".layers", pointer / "layers");
    }
    std::vector<std::shared_ptr<GraphicElement>> graphics;
    if (const Json* list = Array(value, "graphics", path + ".graphics")) {
      for (size_t i = 0; i < list->size(); ++i) {
        graphics.push_back(ReadGraphic(
            (*list)[i], path + ".graphics[" + std::to_string(i) + "]"));
      }
    }
    map_system_->SetFindDefault(FirstLayerSystem(layers));
    if (!extent) extent = DataExtent(layers);
    auto map =
        std::make_shared<HostMap>(std::move(name), *extent, std::move(layers),
                                  std::move(graphics), result_.display);
    map->SetSystem(std::move(map_system_));
    return map;
  }

  // The "srs" of `value` (a map or a layer); nullptr when it has none.
  SpatialRef ReadSystem(const Json& value, const std::string& path) const {
    const auto text = String(value, "srs", path);
    if (!text) return nullptr;
    std::string error;
    SpatialRef srs =
        ReadCoordinateSystem(*text, options_.allow_network, &error);
    if (!srs) {
      Fail(path, "not a coordinate system: " + platform::QuotedInput(*text) +
                     ": " + error);
    }
    return srs;
  }

  // Finds the system of the first valid feature layer of `layers` in tree
  // order, opening the layers up to it.
  static std::function<SpatialRef()> FirstLayerSystem(
      const std::vector<std::shared_ptr<host::ILayer>>& layers) {
    std::vector<std::weak_ptr<host::ILayer>> weak(layers.begin(), layers.end());
    return [weak = std::move(weak)]() -> SpatialRef {
      std::vector<std::shared_ptr<host::ILayer>> held;
      for (const auto& layer : weak) {
        if (auto locked = layer.lock()) held.push_back(std::move(locked));
      }
      for (const auto& layer : AllLayers(held)) {
        auto feature_layer = std::dynamic_pointer_cast<FeatureLayer>(layer);
        if (!feature_layer || !feature_layer->Valid()) continue;
        const auto& systems = feature_layer->source()->systems();
        if (systems && systems->own()) return systems->own();
      }
      return nullptr;
    };
  }

  // The full extent of the map's data; the device's own extent when there
  // is none to take.
  host::Envelope DataExtent(
      const std::vector<std::shared_ptr<host::ILayer>>& layers) const {
    OGREnvelope all;
    for (const auto& layer : AllLayers(layers)) {
      auto feature_layer = std::dynamic_pointer_cast<FeatureLayer>(layer);
      if (!feature_layer || !feature_layer->Valid()) continue;
      OGREnvelope one;
      if (feature_layer->source()->MapExtent(one)) all.Merge(one);
    }
    if (!all.IsInit() || all.MaxX <= all.MinX || all.MaxY <= all.MinY) {
      return {0, 0, static_cast<double>(result_.display->device_width),
              static_cast<double>(result_.display->device_height)};
    }
    return {all.MinX, all.MinY, all.MaxX, all.MaxY};
  }

  std::vector<std::shared_ptr<host::ILayer>> ReadLayers(
      const Json& list, const std::string& path,
      const Json::json_pointer& pointer) {
    std::vector<std::shared_ptr<host::ILayer>> layers;
    for (size_t i = 0; i < list.size(); ++i) {
      layers.push_back(ReadLayer(list[i], path + "[" + std::to_string(i) + "]",
                                 pointer / i));
    }
    return layers;
  }

  std::shared_ptr<host::ILayer> ReadLayer(const Json& value,
                                          const std::string& path,
                                          const Json::json_pointer& pointer) {
    if (!value.is_object()) Fail(path, "expected an object");
    std::string name = String(value, "name", path + ".name").value_or("");
    if (Find(value, "layers") != nullptr) {
      CheckKeys(value, path, {"name", "layers"});
    } else if (Find(value, "raster") != nullptr) {
      CheckKeys(value, path, {"name", "raster"});
    } else {
      CheckKeys(value, path,
                {"name", "source", "table", "selectable", "definitionQuery",
                 "selection", "openOptions", "workspace", "srs"});
    }
    const int kinds = (Find(value, "source") != nullptr) +
                      (Find(value, "raster") != nullptr) +
                      (Find(value, "layers") != nullptr);
    if (kinds != 1) {
      Fail(path,
           "expected exactly one of \"source\", \"raster\" or \"layers\"");
    }

    if (const Json* sublayers = Array(value, "layers", path + ".layers")) {
      return std::make_shared<GroupLayer>(
          std::move(name),
          ReadLayers(*sublayers, path + ".layers", pointer / "layers"));
    }
    if (auto raster = String(value, "raster", path + ".raster")) {
      CheckReach(*raster, path + ".raster");
      auto layer = std::make_shared<RasterLayer>(
          name, Resolve(*raster, pointer / "raster"));
      if (!layer->Valid()) {
        Warn(name_ + ": " + path + ": layer '" + name +
             "' is not valid: cannot open " + platform::MaskPasswords(*raster) +
             ": " + platform::MaskPasswords(OneLine(layer->reason())));
      }
      return layer;
    }

    const std::string source_text = *String(value, "source", path + ".source");
    const std::string table =
        String(value, "table", path + ".table").value_or("");
    const bool selectable =
        Bool(value, "selectable", path + ".selectable", true);
    const std::string query =
        String(value, "definitionQuery", path + ".definitionQuery")
            .value_or("");
    IdList selection = std::make_shared<const IdSet>();
    if (const Json* ids = Find(value, "selection")) {
      const auto marker = SelectionMarker(*ids);
      if (!marker) Fail(path + ".selection", "expected an array");
      const LoadedDocument::Selection& given = result_.selections[*marker];
      if (!given.other_positions.empty()) {
        WholeNumber(given.others[0],
                    path + ".selection[" +
                        std::to_string(given.other_positions[0]) + "]");
      }
      selection = given.ids;
    }

    std::vector<std::string> open_options;
    if (const Json* options =
            Object(value, "openOptions", path + ".openOptions")) {
      for (const auto& [key, option] : options->items()) {
        const std::string option_path = path + ".openOptions." + key;
        if (option.is_string()) {
          open_options.push_back(key + "=" + option.get<std::string>());
        } else if (option.is_number() || option.is_boolean()) {
          open_options.push_back(key + "=" + option.dump());
        } else {
          Fail(option_path, "expected a string");
        }
      }
    }

    CheckReach(source_text, path + ".source");
    const std::string source_path = Resolve(source_text, pointer / "source");
    // A database has no folder of its own: its parameter files are in the
    // folder `workspace` names, else the document's.
    std::string workspace;
    if (auto given = String(value, "workspace", path + ".workspace")) {
      CheckReach(*given, path + ".workspace");
      workspace =
          WithoutTrailingSeparator(Resolve(*given, pointer / "workspace"));
    } else if (IsDatabaseConnection(source_text)) {
      workspace = result_.base_folder;
    } else {
      workspace = WorkspaceOf(source_path);
    }
    DataLayerSpec spec{name_,
                       path,
                       pointer,
                       std::move(name),
                       source_text,
                       source_path,
                       table,
                       selectable,
                       query,
                       std::move(selection),
                       std::move(open_options),
                       std::move(workspace),
                       place_++,
                       ReadSystem(value, path + ".srs"),
                       map_system_};
    // A definition query is checked against the data when the document is
    // read, so that a bad one fails the reading; other layers open their
    // data when first needed.
    if (!spec.query.empty()) return OpenDataLayer(spec, result_.log);
    std::string shown_name = spec.name;
    return std::make_shared<DeferredLayer>(
        std::move(shown_name), [spec = std::move(spec), log = result_.log] {
          return OpenDataLayer(spec, log);
        });
  }

  std::shared_ptr<GraphicElement> ReadGraphic(const Json& value,
                                              const std::string& path) {
    if (!value.is_object()) Fail(path, "expected an object");
    CheckKeys(value, path, {"geometry", "selected", "kind", "text", "symbol"});
    const auto text = String(value, "geometry", path + ".geometry");
    if (!text) Fail(path + ".geometry", "missing");
    const bool selected = Bool(value, "selected", path + ".selected", false);
    const std::string kind = String(value, "kind", path + ".kind").value_or("");
    String(value, "text", path + ".text");
    const std::string symbol =
        String(value, "symbol", path + ".symbol").value_or("");

    OGRGeometry* parsed = nullptr;
    const char* cursor = text->c_str();
    {
      QuietGdalErrors quiet;
      OGRGeometryFactory::createFromWkt(&cursor, nullptr, &parsed);
    }
    std::unique_ptr<OGRGeometry> geometry(parsed);
    const bool rest_blank = std::all_of(
        cursor, text->c_str() + text->size(),
        [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    if (!geometry || !rest_blank) {
      Fail(path + ".geometry",
           "unknown geometry text " + platform::QuotedInput(*text));
    }

    const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
    switch (type) {
      case wkbLineString:
      case wkbMultiLineString: {
        if (kind == "segment") {
          if (type != wkbLineString ||
              geometry->toLineString()->getNumPoints() != 2) {
            Fail(path + ".kind",
                 "\"segment\" needs a LINESTRING of two points");
          }
          return std::make_shared<GraphicElement>(
              ElementKind::kLine, MakeHostGeometry(std::move(geometry), true),
              selected);
        }
        if (!kind.empty() && kind != "line") {
          Fail(path + ".kind",
               "expected \"line\" or \"segment\" for a line geometry");
        }
        return std::make_shared<GraphicElement>(
            ElementKind::kLine, MakeHostGeometry(std::move(geometry)),
            selected);
      }
      case wkbPolygon:
      case wkbMultiPolygon: {
        if (!kind.empty() && kind != "polygon" && kind != "rectangle") {
          Fail(path + ".kind",
               "expected \"polygon\" or \"rectangle\" for a polygon geometry");
        }
        auto element = std::make_shared<FillShapeElement>(
            kind == "rectangle" ? ElementKind::kRectangle
                                : ElementKind::kPolygon,
            MakeHostGeometry(std::move(geometry)), selected);
        if (symbol == "hollow") {
          auto fill = std::make_shared<SimpleFillSymbol>();
          fill->SetStyle(1);
          element->SetSymbol(std::move(fill));
        }
        return element;
      }
      case wkbPoint: {
        if (!kind.empty() && kind != "marker" && kind != "text") {
          Fail(path + ".kind",
               "expected \"marker\" or \"text\" for a point geometry");
        }
        return std::make_shared<GraphicElement>(
            kind == "text" ? ElementKind::kText : ElementKind::kMarker,
            MakeHostGeometry(std::move(geometry)), selected);
      }
      default:
        Fail(path + ".geometry",
             std::string("a ") + OGRToOGCGeomType(type) +
                 " cannot be a graphic; expected a POINT, LINESTRING, "
                 "MULTILINESTRING, POLYGON or MULTIPOLYGON");
    }
  }

  void Warn(std::string text) {
    result_.log->warnings.emplace_back(place_++, std::move(text));
  }

  std::string name_;
  MapLoadOptions options_;
  fs::path base_;
  LoadedDocument result_;
  // The system of the map being read.
  std::shared_ptr<MapSystem> map_system_;
  size_t place_ = 0;  // the next place in document order
};

}  // namespace

std::optional<size_t> SelectionMarker(const Json& value) {
  if (!value.is_binary() || !value.get_binary().has_subtype()) {
    return std::nullopt;
  }
  return static_cast<size_t>(value.get_binary().subtype());
}

Json SelectionArray(const LoadedDocument::Selection& selection) {
  Json array = Json::array();
  IdSet::Walk walk(*selection.ids);
  size_t given = 0;
  size_t other = 0;
  const size_t ids =
      selection.as_given ? selection.as_given->size() : selection.ids->size();
  const size_t total = ids + selection.other_positions.size();
  for (size_t position = 0; position < total; ++position) {
    if (other < selection.other_positions.size() &&
        selection.other_positions[other] == position) {
      array.push_back(selection.others[other++]);
    } else if (selection.as_given) {
      array.push_back((*selection.as_given)[given++]);
    } else {
      int64_t id = 0;
      walk.Next(&id);
      array.push_back(id);
    }
  }
  return array;
}

void OpenAllLayers(const LoadedDocument& loaded) {
  for (const auto& map : loaded.document->maps()) AllLayers(map->layers());
}

std::vector<std::string> DocumentWarnings(const LoadedDocument& loaded) {
  OpenAllLayers(loaded);
  // How each layer meets its map is known once every layer is open.
  for (const auto& data : loaded.log->data_layers) {
    const auto& source = data.layer->source();
    if (source && source->systems()) source->systems()->Resolve();
  }
  auto placed = loaded.log->warnings;
  std::stable_sort(
      placed.begin(), placed.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> warnings;
  for (auto& [place, text] : placed) warnings.push_back(std::move(text));
  return warnings;
}

void RestoreSelections(Json& json, const LoadedDocument& loaded) {
  if (const auto marker = SelectionMarker(json)) {
    json = SelectionArray(loaded.selections[*marker]);
    return;
  }
  if (json.is_structured()) {
    for (auto& element : json) RestoreSelections(element, loaded);
  }
}

LoadedDocument ReadMapDocument(std::string_view text,
                               const std::string& base_folder,
                               const std::string& name,
                               const MapLoadOptions& options) {
  std::error_code error;
  fs::path base = fs::absolute(base_folder.empty() ? "." : base_folder, error)
                      .lexically_normal();
  return Reader(name, std::move(base), options).Read(text);
}

}  // namespace quarvik::map_host

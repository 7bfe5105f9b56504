// SPDX-License-Identifier: MIT
#include "map_host/document_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "map_host/connection.h"
#include "map_host/coordinate_system.h"
#include "map_host/data_path.h"
#include "map_host/document_parse.h"
#include "map_host/gdal_support.h"
#include "map_host/graphic_reader.h"
#include "map_host/layer_opening.h"
#include "map_host/map_extent.h"
#include "map_host/map_session.h"
#include "map_host/projection.h"
#include "platform/text.h"

namespace quarvik::map_host {
namespace {

namespace fs = std::filesystem;

// Turns the text of a map document into maps, layers and a page layout, or fails when a member is
// wrong. ReadMapDocument makes a Reader for one document; its Read parses the text, then reads
// display, layout, focus and maps, with group layers read recursively. Data layers without a
// definition query are only described, and opened later through a closure that holds the
// description and the shared log. Warnings gather in that log with a place in document order, and
// DocumentWarnings or DocumentLoadWarnings opens the layers it needs and returns them sorted.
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
    // Matched anywhere and as a bare beginning, so /vsicurl_streaming/ and /vsizip//vsis3/ count
    // as well.
    if (lower.find(system) != std::string::npos) return true;
  }
  return lower.find("://") != std::string::npos;
}

std::string WithoutTrailingSeparator(std::string path) {
  // The size test keeps a lone "/" whole; "/data//" becomes "/data".
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
    path.pop_back();
  }
  return path;
}

// The folder holding `path`; a folder is its own workspace.
std::string WorkspaceOf(const std::string& path) {
  std::error_code error;
  // A failed look-up gives false instead of throwing, and the parent folder is taken.
  // "/data/roads.shp" gives "/data", while a folder "/data/city.gdb" gives itself.
  if (fs::is_directory(path, error)) return WithoutTrailingSeparator(path);
  return WithoutTrailingSeparator(fs::path(path).parent_path().string());
}

// Reads one document into a LoadedDocument.
class Reader {
 public:
  Reader(std::string name, fs::path base, const MapLoadOptions& options)
      : name_(std::move(name)),
        json_(name_, [this](std::string text) { Warn(std::move(text)); }),
        options_(options) {
    result_.base_folder = WithoutTrailingSeparator(base.string());
    result_.log->warnings_wanted = options.warnings;
    base_ = std::move(base);
  }
  // The warning callback in json_ holds this Reader's address, so a copy would send its warnings
  // to the Reader it was copied from.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Can be called once per Reader, since it moves result_ out at the end. The display is read
  // before the maps because they share it, and the focus index is checked before any layer is
  // read, so a bad one costs no opening of data.
  LoadedDocument Read(std::string_view text, size_t capacity) {
    Parse(text, capacity);
    const Json& root = result_.json;
    if (!root.is_object()) Fail("$", "expected an object");
    json_.CheckKeys(root, "$",
                    {"device", "activeView", "layout", "focusMap", "maps"});
    result_.display = ReadDisplay(root);
    const bool layout_active = ReadLayoutActive(root);
    const host::Envelope layout_extent = ReadLayoutExtent(root);

    const Json* maps = Find(root, "maps");
    if (maps == nullptr) Fail("$.maps", "missing");
    if (!maps->is_array()) Fail("$.maps", "expected an array");
    const size_t focus = ReadFocus(root, maps->size());
    std::vector<std::shared_ptr<HostMap>> host_maps;
    // Each map gets two addresses: a "$.maps[0]" path for messages and a "/maps/0" JSON pointer,
    // under which Resolve records relative paths.
    for (size_t i = 0; i < maps->size(); ++i) {
      host_maps.push_back(
          ReadMap((*maps)[i], "$.maps[" + std::to_string(i) + "]",
                  Json::json_pointer("/maps/" + std::to_string(i))));
    }
    result_.document = std::make_shared<MxDocument>(
        std::move(host_maps), focus,
        std::make_shared<PageLayout>(layout_extent, result_.display),
        layout_active);
    return std::move(result_);
  }

 private:
  [[noreturn]] void Fail(const std::string& path,
                         const std::string& what) const {
    json_.Fail(path, what);
  }
  static const Json* Find(const Json& object, const char* key) {
    return DocumentJson::Find(object, key);
  }

  // Parses `text` into result_.json, its selections captured as it goes.
  void Parse(std::string_view text, size_t capacity) {
    ParsedJson parsed = ParseDocumentJson(text, capacity, json_);
    result_.json = std::move(parsed.json);
    result_.selections = std::move(parsed.selections);
  }

  std::shared_ptr<DisplayState> ReadDisplay(const Json& root) const {
    auto display = std::make_shared<DisplayState>();
    display->device_width = kDefaultDeviceWidth;
    display->device_height = kDefaultDeviceHeight;
    if (const Json* device = json_.Object(root, "device", "$.device")) {
      json_.CheckKeys(*device, "$.device", {"width", "height"});
      // The default makes each side optional: a device with only a width of 500 is 500 by 800.
      display->device_width = json_.PositiveInt(
          *device, "width", "$.device.width", kDefaultDeviceWidth);
      display->device_height = json_.PositiveInt(
          *device, "height", "$.device.height", kDefaultDeviceHeight);
    }
    return display;
  }

  // Whether the page layout is the active view.
  bool ReadLayoutActive(const Json& root) const {
    const auto view = json_.String(root, "activeView", "$.activeView");
    if (!view || *view == "map") return false;
    if (*view != "layout") {
      Fail("$.activeView", "expected \"map\" or \"layout\"");
    }
    return true;
  }

  host::Envelope ReadLayoutExtent(const Json& root) const {
    const Json* layout = json_.Object(root, "layout", "$.layout");
    if (layout == nullptr) return kDefaultLayoutExtent;
    json_.CheckKeys(*layout, "$.layout", {"extent"});
    const Json* extent = Find(*layout, "extent");
    if (extent == nullptr) return kDefaultLayoutExtent;
    return json_.Extent(*extent, "$.layout.extent");
  }

  // The index of the focus map among `map_count` maps.
  size_t ReadFocus(const Json& root, size_t map_count) const {
    int64_t focus = 0;
    if (const Json* focus_value = Find(root, "focusMap")) {
      focus = json_.WholeNumber(*focus_value, "$.focusMap");
    }
    // With 2 maps, 0 and 1 pass while 2 and -1 fail. An empty "maps" fails here too, as even the
    // default 0 is then outside, so a document that is read has at least one map.
    if (focus < 0 || static_cast<size_t>(focus) >= map_count) {
      Fail("$.focusMap", std::to_string(focus) + " is outside the " +
                             std::to_string(map_count) + " maps");
    }
    return static_cast<size_t>(focus);
  }

  // Refuses a data path that reaches the network unless that is allowed.
  void CheckReach(const std::string& data_path, const std::string& path) const {
    if (options_.allow_network || !ReachesTheNetwork(data_path)) return;
    // The path may be a URL carrying a password, so it is masked before it is quoted.
    Fail(path, platform::QuotedInput(platform::MaskPasswords(data_path)) +
                   " is on a network file system or a URL; give "
                   "--allow-network to open it");
  }

  std::string Resolve(const std::string& data_path,
                      const Json::json_pointer& pointer) {
    std::string resolved = ResolvedDataPath(base_.string(), data_path);
    // Only relative file paths are noted, each with the pointer to its JSON member, such as
    // "/maps/0/layers/2/source", and the path it resolved to.
    if (IsFilePath(data_path) && !fs::path(data_path).is_absolute()) {
      result_.relative_paths.push_back({pointer, resolved});
    }
    return resolved;
  }

  std::shared_ptr<HostMap> ReadMap(const Json& value, const std::string& path,
                                   const Json::json_pointer& pointer) {
    if (!value.is_object()) Fail(path, "expected an object");
    json_.CheckKeys(value, path,
                    {"name", "extent", "layers", "graphics", "srs"});
    std::string name =
        json_.String(value, "name", path + ".name").value_or("Layers");
    // Made before the layers, because ReadDataLayer puts this pointer in each layer's description.
    // Its default finder is set further down, as it needs the finished list of layers.
    map_system_ = std::make_shared<MapSystem>(ReadSystem(value, path + ".srs"));
    std::optional<host::Envelope> extent;
    if (const Json* extent_value = Find(value, "extent")) {
      extent = json_.Extent(*extent_value, path + ".extent");
    }

    std::vector<std::shared_ptr<host::ILayer>> layers;
    if (const Json* list = json_.Array(value, "layers", path + ".layers")) {
      layers = ReadLayers(*list, path + ".layers", pointer / "layers");
    }
    std::vector<std::shared_ptr<GraphicElement>> graphics;
    if (const Json* list = json_.Array(value, "graphics", path + ".graphics")) {
      for (size_t i = 0; i < list->size(); ++i) {
        graphics.push_back(ReadGraphic(
            json_, (*list)[i], path + ".graphics[" + std::to_string(i) + "]"));
      }
    }
    map_system_->SetFindDefault(FirstLayerSystem(layers));
    if (!extent) extent = DataExtent(layers, *result_.display);
    auto map =
        std::make_shared<HostMap>(std::move(name), *extent, std::move(layers),
                                  std::move(graphics), result_.display);
    // The move leaves map_system_ null until the next map is read; data layers of this map were
    // given shares of their own.
    map->SetSystem(std::move(map_system_));
    return map;
  }

  // The "srs" of `value` (a map or a layer); nullptr when it has none.
  SpatialRef ReadSystem(const Json& value, const std::string& path) const {
    const auto text = json_.String(value, "srs", path);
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

  // Finds the system of the first valid feature layer of `layers` with one
  // in tree order (MapSystem::FindDefault).
  static MapSystem::FindDefault FirstLayerSystem(
      const std::vector<std::shared_ptr<host::ILayer>>& layers) {
    // Weak pointers break a ring: the map's system keeps this function, the deferred layers'
    // descriptions keep the system, and strong pointers here would keep those layers alive for
    // good.
    std::vector<std::weak_ptr<host::ILayer>> weak(layers.begin(), layers.end());
    return [weak = std::move(weak)](bool open) -> std::optional<SpatialRef> {
      std::vector<std::shared_ptr<host::ILayer>> held;
      for (const auto& layer : weak) {
        if (auto locked = layer.lock()) held.push_back(std::move(locked));
      }
      return FirstSystemIn(held, open);
    };
  }

  // The system of the first valid feature layer of `layers` with one, depth
  // first (nullptr for none); the layers after it stay unopened. Without
  // `open` no layer is opened: nullopt when one not yet opened comes first.
  static std::optional<SpatialRef> FirstSystemIn(
      const std::vector<std::shared_ptr<host::ILayer>>& layers, bool open) {
    for (const auto& given : layers) {
      // An unopened layer ends the search even if a later one is open and has a system, because
      // the earlier layer might still supply the answer.
      if (!open && !IsOpen(given)) return std::nullopt;
      const auto layer = Opened(given);
      if (auto group = std::dynamic_pointer_cast<GroupLayer>(layer)) {
        std::optional<SpatialRef> inner = FirstSystemIn(group->layers(), open);
        // Three outcomes: nullopt means undecided and a non-null system means found, and both end
        // the search here; a null system means the group has none, so the next layer is tried.
        if (!inner || *inner) return inner;
        continue;
      }
      auto feature_layer = std::dynamic_pointer_cast<FeatureLayer>(layer);
      if (!feature_layer || !feature_layer->Valid()) continue;
      const auto& systems = feature_layer->source()->systems();
      if (systems && systems->own()) return systems->own();
    }
    return SpatialRef();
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

  // A group layer, a raster layer or a layer on data.
  std::shared_ptr<host::ILayer> ReadLayer(const Json& value,
                                          const std::string& path,
                                          const Json::json_pointer& pointer) {
    if (!value.is_object()) Fail(path, "expected an object");
    std::string name = json_.String(value, "name", path + ".name").value_or("");
    // The layer's kind decides which keys are known, so "srs" on a group is warned of. This runs
    // before the count below: a layer with both "raster" and "source" gets a warning for "source"
    // and then fails.
    if (Find(value, "layers") != nullptr) {
      json_.CheckKeys(value, path, {"name", "layers"});
    } else if (Find(value, "raster") != nullptr) {
      json_.CheckKeys(value, path, {"name", "raster"});
    } else {
      json_.CheckKeys(
          value, path,
          {"name", "source", "table", "selectable", "definitionQuery",
           "selection", "openOptions", "workspace", "srs"});
    }
    // Counts presence, not type, so a "raster" of null counts as a raster and is then rejected by
    // String.
    const int kinds = (Find(value, "source") != nullptr) +
                      (Find(value, "raster") != nullptr) +
                      (Find(value, "layers") != nullptr);
    if (kinds != 1) {
      Fail(path,
           "expected exactly one of \"source\", \"raster\" or \"layers\"");
    }
    if (const Json* sublayers =
            json_.Array(value, "layers", path + ".layers")) {
      return std::make_shared<GroupLayer>(
          std::move(name),
          ReadLayers(*sublayers, path + ".layers", pointer / "layers"));
    }
    if (auto raster = json_.String(value, "raster", path + ".raster")) {
      return ReadRasterLayer(std::move(name), *raster, path, pointer);
    }
    // Neither "layers" nor "raster" is present by now, so "source" must be, and ReadDataLayer can
    // read its optional without a test.
    return ReadDataLayer(value, std::move(name), path, pointer);
  }

  std::shared_ptr<host::ILayer> ReadRasterLayer(
      std::string name, const std::string& raster, const std::string& path,
      const Json::json_pointer& pointer) {
    CheckReach(raster, path + ".raster");
    auto layer = std::make_shared<RasterLayer>(
        name, Resolve(raster, pointer / "raster"));
    // A raster that cannot be opened gives a warning and stays in the map, whereas a wrong member
    // fails the document. The reason is masked as well as the path, since it may repeat the path's
    // text.
    if (!layer->Valid()) {
      Warn(name_ + ": " + path + ": layer '" + name +
           "' is not valid: cannot open " + platform::MaskPasswords(raster) +
           ": " + platform::MaskPasswords(OneLine(layer->reason())));
    }
    return layer;
  }

  // A layer on a table or feature class: opened now when it has a
  // definition query (a bad one fails the reading of the document), else
  // when first needed.
  std::shared_ptr<host::ILayer> ReadDataLayer(
      const Json& value, std::string name, const std::string& path,
      const Json::json_pointer& pointer) {
    // Checked in the order of the members, so the first bad one is named.
    const std::string source_text =
        *json_.String(value, "source", path + ".source");
    std::string table =
        json_.String(value, "table", path + ".table").value_or("");
    const bool selectable =
        json_.Bool(value, "selectable", path + ".selectable", true);
    std::string query =
        json_.String(value, "definitionQuery", path + ".definitionQuery")
            .value_or("");
    IdList selection = ReadSelection(value, path);
    std::vector<std::string> open_options = ReadOpenOptions(value, path);
    // Checked on the text as given, before the path is resolved or the data opened.
    CheckReach(source_text, path + ".source");
    const std::string source_path = Resolve(source_text, pointer / "source");
    std::string workspace =
        ReadWorkspace(value, path, pointer, source_text, source_path);
    // The place is taken now from the count that Warn uses, so a layer opened much later still
    // knows where it stood in the document. The map's system is shared, not copied, and gets its
    // default finder only after all the map's layers are read.
    DataLayerSpec spec{name_,
                       path,
                       pointer,
                       std::move(name),
                       source_text,
                       source_path,
                       std::move(table),
                       selectable,
                       std::move(query),
                       std::move(selection),
                       std::move(open_options),
                       std::move(workspace),
                       place_++,
                       ReadSystem(value, path + ".srs"),
                       map_system_};
    if (!spec.query.empty()) return OpenDataLayer(spec, result_.log);
    std::string shown_name = spec.name;
    const bool missing = IsMissingFile(source_text, source_path);
    // The closure owns the description and a share of the log, so it can run after the Reader is
    // gone. The name was copied out above because the description is moved in here.
    auto layer = std::make_shared<DeferredLayer>(
        std::move(shown_name), [spec = std::move(spec), log = result_.log] {
          return OpenDataLayer(spec, log);
        });
    // Kept in a list so that DocumentLoadWarnings can report absent files without opening the
    // other layers.
    if (missing) result_.missing_files.push_back(layer);
    return layer;
  }

  // Whether `source_path` is a plain file path naming nothing: not a
  // database, a GDAL virtual file or a URL, which only GDAL can judge.
  static bool IsMissingFile(const std::string& source_text,
                            const std::string& source_path) {
    if (IsDatabaseConnection(source_text) || source_path.starts_with("/vsi") ||
        source_path.find("://") != std::string::npos) {
      return false;
    }
    // A colon other than a drive letter's is a driver's prefix
    // ("GPKG:file:table").
    const size_t colon = source_path.find(':');
    // "C:/data/a.shp" has its colon at 1 and goes on to the disk check; "GPKG:a.gpkg:roads" has it
    // at 4 and is left to GDAL.
    if (colon != std::string::npos && colon != 1) return false;
    std::error_code error;
    // A look-up that fails, for lack of permission for example, does not count as missing: only a
    // clear "not there" does.
    return !fs::exists(fs::path(source_path), error) && !error;
  }

  // The ids of the layer's "selection" (captured while parsing).
  IdList ReadSelection(const Json& value, const std::string& path) const {
    const Json* ids = Find(value, "selection");
    if (ids == nullptr) return std::make_shared<const IdSet>();
    // Parsing put a marker in place of the "selection" array, so a value without one was not an
    // array.
    const auto marker = SelectionMarker(*ids);
    if (!marker) Fail(path + ".selection", "expected an array");
    const DocumentSelection& given = result_.selections[*marker];
    if (!given.other_positions.empty()) {
      // Called for the failure it raises, not for its result. For [5, "x", 7] the first element
      // that is no id is "x" at 1, and the message names "selection[1]".
      json_.WholeNumber(given.others[0],
                        path + ".selection[" +
                            std::to_string(given.other_positions[0]) + "]");
    }
    return given.ids;
  }

  // The layer's "openOptions" as GDAL's "NAME=VALUE".
  std::vector<std::string> ReadOpenOptions(const Json& value,
                                           const std::string& path) const {
    std::vector<std::string> open_options;
    const Json* options =
        json_.Object(value, "openOptions", path + ".openOptions");
    if (options == nullptr) return open_options;
    for (const auto& [key, option] : options->items()) {
      // SQL run as the data set opens or closes: outside input never
      // decides what SQL runs.
      if (platform::SameTextIgnoringCase(key, "PRELUDE_STATEMENTS") ||
          platform::SameTextIgnoringCase(key, "CLOSING_STATEMENTS")) {
        Fail(path + ".openOptions." + key,
             "statements to run on the data are not an open option a map "
             "may give");
      }
      // Strings are taken with get, as dump would keep their quote marks; dump writes 10 as KEY=10
      // and true as KEY=true.
      if (option.is_string()) {
        open_options.push_back(key + "=" + option.get<std::string>());
      } else if (option.is_number() || option.is_boolean()) {
        open_options.push_back(key + "=" + option.dump());
      } else {
        Fail(path + ".openOptions." + key, "expected a string");
      }
    }
    return open_options;
  }

  // The folder of the layer's parameter files: its "workspace", else the
  // folder of its data. A database has no folder of its own: the
  // document's folder then.
  std::string ReadWorkspace(const Json& value, const std::string& path,
                            const Json::json_pointer& pointer,
                            const std::string& source_text,
                            const std::string& source_path) {
    if (auto given = json_.String(value, "workspace", path + ".workspace")) {
      CheckReach(*given, path + ".workspace");
      return WithoutTrailingSeparator(Resolve(*given, pointer / "workspace"));
    }
    if (IsDatabaseConnection(source_text)) return result_.base_folder;
    return WorkspaceOf(source_path);
  }

  void Warn(std::string text) {
    result_.log->warnings.emplace_back(place_++, std::move(text));
  }

  // Declared before json_, which is built from it; members are initialised in order of
  // declaration.
  std::string name_;
  DocumentJson json_;
  MapLoadOptions options_;
  fs::path base_;
  LoadedDocument result_;
  // The system of the map being read.
  std::shared_ptr<MapSystem> map_system_;
  size_t place_ = 0;  // the next place in document order
};

}  // namespace

void OpenAllLayers(const LoadedDocument& loaded) {
  for (const auto& map : loaded.document->maps()) AllLayers(map->layers());
}

namespace {

// The warnings of the log in document order.
std::vector<std::string> PlacedWarnings(const LayerLog& log) {
  auto placed = log.warnings;
  // Stable, so warnings of one place keep the order they were logged in: (3, a), (1, b), (3, c)
  // gives b, a, c.
  std::stable_sort(
      placed.begin(), placed.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> warnings;
  for (auto& [place, text] : placed) warnings.push_back(std::move(text));
  return warnings;
}

}  // namespace

std::vector<std::string> DocumentWarnings(const LoadedDocument& loaded) {
  // Every layer must be open before the systems are resolved, and both must be done before
  // SettleWarnings and the sort. The const argument does not prevent changes: the log and the
  // layers are reached through pointers.
  OpenAllLayers(loaded);
  // How each layer meets its map is known once every layer is open.
  for (const auto& data : loaded.log->data_layers) {
    const auto& source = data.layer->source();
    if (source && source->systems()) source->systems()->Resolve();
  }
  SettleWarnings(*loaded.log);
  return PlacedWarnings(*loaded.log);
}

std::vector<std::string> DocumentLoadWarnings(const LoadedDocument& loaded) {
  // Opens just the layers whose file was absent when the document was read; other layers not yet
  // opened stay so.
  for (const auto& layer : loaded.missing_files) layer->Opened();
  SettleWarnings(*loaded.log);
  return PlacedWarnings(*loaded.log);
}

LoadedDocument ReadMapDocument(std::string_view text,
                               const std::string& base_folder,
                               const std::string& name,
                               const MapLoadOptions& options, size_t capacity) {
  std::error_code error;
  // An empty folder means the current one. lexically_normal works on the text alone, turning
  // "/maps/../data" into "/data" without following links.
  fs::path base = fs::absolute(base_folder.empty() ? "." : base_folder, error)
                      .lexically_normal();
  // The capacity is raised to at least the text's size, which the fast reader requires; a caller
  // that passes less only causes the text to be copied.
  return Reader(name, std::move(base), options)
      .Read(text, std::max(capacity, text.size()));
}

}  // namespace quarvik::map_host

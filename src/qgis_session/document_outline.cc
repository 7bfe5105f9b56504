// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_session/document_outline.h"

#include <nlohmann/json.hpp>

#include "map_host/connection.h"
#include "map_host/data_path.h"

namespace quarvik::qgis_session {
namespace {

using Json = nlohmann::ordered_json;

// Turns the text of a map document into a DocumentOutline of plain values for its focus map.
// ReadDocumentOutline parses the text, fixes the focus index and the display values, then reads
// that one map; LayersOf descends through its layers and resolves their data paths against the
// base folder. StringOf and BoolOf do the lenient reading underneath: a key that is missing or of
// another type yields the fallback instead of an error. Nothing is opened here, so a path in the
// result may lead nowhere.
std::string StringOf(const Json& object, const char* key,
                     std::string fallback = {}) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return fallback;
  return found->get<std::string>();
}

// Only a JSON boolean counts: "selectable": 0 or "false" still gives the fallback.
bool BoolOf(const Json& object, const char* key, bool fallback) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_boolean()) return fallback;
  return found->get<bool>();
}

// One spec comes out for each array element, even for one with no usable keys, because the project
// builder pairs specs with the embedded host's layers by index. Leaving an element out would shift
// the later pairs.
std::vector<LayerSpec> LayersOf(const Json& layers, const std::string& path,
                                const std::string& base_folder) {
  std::vector<LayerSpec> specs;
  if (!layers.is_array()) return specs;
  for (size_t i = 0; i < layers.size(); ++i) {
    const Json& layer = layers[i];
    LayerSpec spec;
    spec.json_path = path + "[" + std::to_string(i) + "]";
    spec.name = StringOf(layer, "name");
    // The keys decide the kind, in this order: an object with both "layers" and "raster" becomes a
    // group, and one with neither is data.
    if (const auto sublayers = layer.find("layers"); sublayers != layer.end()) {
      spec.kind = LayerSpec::Kind::kGroup;
      spec.layers =
          LayersOf(*sublayers, spec.json_path + ".layers", base_folder);
    } else if (layer.contains("raster")) {
      spec.kind = LayerSpec::Kind::kRaster;
      spec.data_path =
          map_host::ResolvedDataPath(base_folder, StringOf(layer, "raster"));
    } else {
      const std::string source = StringOf(layer, "source");
      spec.data_path = map_host::ResolvedDataPath(base_folder, source);
      // A database is opened as the embedded host opens it: within bounds
      // a map cannot lift, so that a server that does not answer cannot
      // hold the action.
      if (map_host::IsDatabaseConnection(source)) {
        // Replaces the resolved path set above with the bounded connection string. The base folder
        // is only a default workspace here: a "workspace" in the document overrides it below.
        spec.data_path = map_host::WithDatabaseBounds(source);
        spec.workspace = base_folder;
      }
      if (const std::string workspace = StringOf(layer, "workspace");
          !workspace.empty()) {
        spec.workspace = map_host::ResolvedDataPath(base_folder, workspace);
        // "/data/roads//" becomes "/data/roads"; the size test keeps the root "/" from turning
        // into an empty string, which would mean the data's own folder.
        while (spec.workspace.size() > 1 && spec.workspace.back() == '/') {
          spec.workspace.pop_back();
        }
      }
      spec.table = StringOf(layer, "table");
      spec.definition_query = StringOf(layer, "definitionQuery");
      spec.selectable = BoolOf(layer, "selectable", true);
      spec.srs = StringOf(layer, "srs");
      if (const auto options = layer.find("openOptions");
          options != layer.end() && options->is_object()) {
        for (const auto& [key, value] : options->items()) {
          // dump() would keep the quotes around a string, so strings are taken as they are: {"A":
          // "x", "B": 5} gives "A=x" and "B=5".
          spec.open_options.push_back(
              key + "=" +
              (value.is_string() ? value.get<std::string>() : value.dump()));
        }
      }
    }
    specs.push_back(std::move(spec));
  }
  return specs;
}

}  // namespace

DocumentOutline ReadDocumentOutline(const std::string& text,
                                    const std::string& base_folder) {
  // The selections may hold millions of ids: they are skipped unread.
  const Json document = Json::parse(
      text,
      [](int /*depth*/, Json::parse_event_t event, Json& parsed) {
        // Returning false at a key event drops the key with its value, at whatever depth it
        // stands. The false after the callback turns parse exceptions off: malformed text gives a
        // discarded value, which fails the object test below and yields the default outline.
        return !(event == Json::parse_event_t::key && parsed == "selection");
      },
      false);
  DocumentOutline spec;
  if (!document.is_object()) return spec;
  // A negative or fractional index is not an unsigned number, so the focus stays 0.
  if (const auto focus = document.find("focusMap");
      focus != document.end() && focus->is_number_unsigned()) {
    spec.focus = focus->get<size_t>();
  }
  if (const auto device = document.find("device");
      device != document.end() && device->is_object()) {
    spec.device_width = device->value("width", spec.device_width);
    spec.device_height = device->value("height", spec.device_height);
  }
  spec.layout_active = StringOf(document, "activeView") == "layout";
  const auto maps = document.find("maps");
  // An index past the last map returns here, with the display values already read but no layers or
  // graphics.
  if (maps == document.end() || !maps->is_array() ||
      spec.focus >= maps->size()) {
    return spec;
  }
  const Json& map = (*maps)[spec.focus];
  spec.name = StringOf(map, "name", spec.name);
  spec.srs = StringOf(map, "srs");
  if (const auto extent = map.find("extent");
      extent != map.end() && extent->is_array() && extent->size() == 4) {
    // All four or nothing: once one entry is not a number, `numbers` stays false, get<double>() is
    // not called again and the extent stays empty.
    std::array<double, 4> values{};
    bool numbers = true;
    for (size_t i = 0; i < 4; ++i) {
      numbers = numbers && (*extent)[i].is_number();
      if (numbers) values[i] = (*extent)[i].get<double>();
    }
    if (numbers) spec.extent = values;
  }
  if (const auto layers = map.find("layers"); layers != map.end()) {
    // The prefix carries the map's index, so with focus 2 the first layer is
    // "$.maps[2].layers[0]". The session later finds layer descriptions by this path.
    spec.layers =
        LayersOf(*layers, "$.maps[" + std::to_string(spec.focus) + "].layers",
                 base_folder);
  }
  if (const auto graphics = map.find("graphics");
      graphics != map.end() && graphics->is_array()) {
    for (const Json& graphic : *graphics) {
      if (!graphic.is_object()) continue;
      // The values are matched by position, so they must keep the order of GraphicSpec's fields:
      // wkt, kind, text, hollow, selected.
      spec.graphics.push_back(
          {StringOf(graphic, "geometry"), StringOf(graphic, "kind"),
           StringOf(graphic, "text"), StringOf(graphic, "symbol") == "hollow",
           BoolOf(graphic, "selected", false)});
    }
  }
  return spec;
}

}  // namespace quarvik::qgis_session

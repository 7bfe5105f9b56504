// SPDX-License-Identifier: MIT
// quarvik2005 layers: the map as the host sees it, in the manner of
// `ogrinfo -so`: each layer in tree order with its kind, validity (and
// GDAL's reason), data source, feature and selected counts and fields as the
// host numbers them; for each layer the hotlink searches, its parameter file
// and what in it would go wrong; the graphics with their selection.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "action_session.h"
#include "command_line.h"
#include "commands.h"
#include "hotlink/parameter_file.h"
#include "json_output.h"
#include "map_host/map_description.h"
#include "map_host/map_session.h"
#include "parameter_file_check.h"
#include "platform/posix/posix_env.h"
#include "platform/text.h"
#include "selection/record_line.h"

namespace quarvik::cli {
namespace {

using map_host::LayerDescription;
using map_host::MapDescription;
using Json = nlohmann::ordered_json;

struct LayerReport {
  const LayerDescription* layer = nullptr;
  int depth = 0;
  bool top_level = false;
  std::optional<ParameterFileReport> parameters;  // layers the hotlink tries
  std::string not_searched;  // why the hotlink does not look at it
};

// Where the parameter files are read: the platform, and one resolver for
// all the layers, so that each folder is read once.
struct ParameterFiles {
  platform::Env& env;
  platform::NativePathResolver resolver;
};

// The attribute fields as the hotlink fills placeholders from them: every
// field but the shape field.
std::vector<std::string> PlaceholderFields(const LayerDescription& layer) {
  std::vector<std::string> fields;
  for (const std::string& field : layer.fields) {
    if (field != layer.shape_field) fields.push_back(field);
  }
  return fields;
}

// The name of the layer's table when the layer's own name is another: the
// parameter file is named after the layer, not the table (QGIS names a
// layer of a GeoPackage "site — borings"). "" otherwise.
std::string OtherTableName(const LayerDescription& layer) {
  if (layer.dataset.empty() ||
      platform::SameTextIgnoringCase(layer.dataset, layer.name)) {
    return {};
  }
  return layer.dataset;
}

// The record form a saved selection of `layer` has (selection's lines).
std::string RecordForm(const LayerDescription& layer) {
  return std::string(selection::RecordFormName(
      selection::RecordFormOfFieldNames(layer.fields)));
}

// Whether the hotlink searches `layer` (a valid feature layer at the top of
// the map) and, when it does, what its parameter file holds.
LayerReport ReportFor(ParameterFiles& files, const LayerDescription& layer,
                      int depth) {
  LayerReport report;
  report.layer = &layer;
  report.depth = depth;
  report.top_level = depth == 0;
  if (layer.kind != "feature") {
    report.not_searched = "not a feature layer";
  } else if (!report.top_level) {
    report.not_searched = "inside a group layer";
  } else if (!layer.valid) {
    report.not_searched = "not valid";
  } else {
    // The path as the hotlink forms it: workspace, backslash, layer name.
    report.parameters = CheckParameterFile(
        files.env, files.resolver, layer.workspace + "\\" + layer.name + ".lqp",
        PlaceholderFields(layer));
  }
  return report;
}

// Every layer of `layers` and of their groups, in tree order.
void Collect(ParameterFiles& files, const std::vector<LayerDescription>& layers,
             int depth, std::vector<LayerReport>& reports) {
  for (const LayerDescription& layer : layers) {
    reports.push_back(ReportFor(files, layer, depth));
    Collect(files, layer.layers, depth + 1, reports);
  }
}

Json ParametersJson(const LayerReport& report) {
  if (!report.parameters) return nullptr;
  const ParameterFileReport& file = *report.parameters;
  Json keys = Json::object();
  for (const std::string_view key : hotlink::kHotlinkKeys) {
    auto found = file.values.find(key);
    if (found != file.values.end()) keys[std::string(key)] = found->second;
  }
  Json problems = Json::array();
  for (const ParameterProblem& problem : file.problems) {
    problems.push_back(
        {{"key", problem.key.empty() ? Json(nullptr) : Json(problem.key)},
         {"problem", problem.problem}});
  }
  return {{"path", ShownPath(file.path)},
          {"found", file.found},
          {"foundAs", file.found ? Json(file.found_as) : Json(nullptr)},
          {"readError",
           file.read_error.empty() ? Json(nullptr) : Json(file.read_error)},
          {"keys", keys},
          {"problems", problems}};
}

Json LayerJson(ParameterFiles& files, const LayerDescription& layer,
               int depth) {
  const LayerReport report = ReportFor(files, layer, depth);
  Json object = {
      {"name", layer.name},
      {"kind", layer.kind},
      {"jsonPath", layer.json_path},
      {"valid", layer.valid},
      {"reason", layer.reason.empty() ? Json(nullptr) : Json(layer.reason)}};
  if (layer.kind == "group") {
    Json children = Json::array();
    for (const LayerDescription& child : layer.layers) {
      children.push_back(LayerJson(files, child, depth + 1));
    }
    object["layers"] = children;
    return object;
  }
  object["source"] = layer.source;
  if (layer.kind == "raster") return object;
  object["table"] = layer.table.empty() ? Json(nullptr) : Json(layer.table);
  Json options = Json::object();
  for (const std::string& option : layer.open_options) {
    const size_t equals = option.find('=');
    options[option.substr(0, equals)] = option.substr(equals + 1);
  }
  object["openOptions"] = options;
  object["definitionQuery"] = layer.definition_query.empty()
                                  ? Json(nullptr)
                                  : Json(layer.definition_query);
  object["selectable"] = layer.selectable;
  object["geometryType"] =
      layer.geometry_type.empty() ? Json(nullptr) : Json(layer.geometry_type);
  object["srs"] = layer.valid && layer.kind == "feature"
                      ? (layer.srs.empty() ? Json(nullptr) : Json(layer.srs))
                      : Json(nullptr);
  object["extent"] = layer.extent ? Json(*layer.extent) : Json(nullptr);
  object["featureCount"] =
      layer.feature_count ? Json(*layer.feature_count) : Json(nullptr);
  object["selectedCount"] = layer.selected_count;
  object["fields"] = layer.fields;
  object["recordForm"] = layer.valid ? Json(RecordForm(layer)) : Json(nullptr);
  object["workspace"] = layer.workspace.empty()
                            ? Json(nullptr)
                            : Json(ShownPath(layer.workspace));
  object["dataset"] =
      layer.dataset.empty() ? Json(nullptr) : Json(layer.dataset);
  object["parameterFile"] = ParametersJson(report);
  object["hotlink"] = report.not_searched.empty()
                          ? Json("searched")
                          : Json("not searched: " + report.not_searched);
  return object;
}

void PrintJson(ParameterFiles& files, const std::vector<MapDescription>& maps) {
  Json list = Json::array();
  for (const MapDescription& map : maps) {
    Json layers = Json::array();
    for (const LayerDescription& layer : map.layers) {
      layers.push_back(LayerJson(files, layer, 0));
    }
    Json graphics = Json::array();
    for (const auto& graphic : map.graphics) {
      graphics.push_back({{"kind", graphic.kind},
                          {"geometry", graphic.geometry},
                          {"selected", graphic.selected}});
    }
    list.push_back({{"name", map.name},
                    {"focus", map.focus},
                    {"srs", map.srs.empty() ? Json(nullptr) : Json(map.srs)},
                    {"srsGiven", map.srs_given},
                    {"layers", layers},
                    {"graphics", graphics}});
  }
  PrintJsonLine({{"maps", list}});
}

// A coordinate as the map document would give it.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// A geometry's WKT when it is short, else its type and vertex count (the
// JSON output has it whole).
std::string ShortGeometry(const std::string& wkt) {
  constexpr size_t kLongest = 100;
  if (wkt.size() <= kLongest) return wkt;
  const size_t vertices =
      static_cast<size_t>(std::count(wkt.begin(), wkt.end(), ',')) + 1;
  return wkt.substr(0, wkt.find(' ')) + " of " + std::to_string(vertices) +
         " vertices";
}

// A text of the map, its data or a parameter file in a line of the report:
// cut after its first 300 characters, line breaks shown as \n.
std::string Echo(std::string_view text) {
  return OneLine(platform::CutInput(text));
}

void PrintWords(ParameterFiles& files,
                const std::vector<MapDescription>& maps) {
  for (const MapDescription& map : maps) {
    std::cout << "Map \"" << Echo(map.name) << "\""
              << (map.focus ? " (focus)" : "") << "\n";
    std::cout << "  coordinate system: "
              << (map.srs.empty() ? "none" : Echo(map.srs))
              << (map.srs.empty() || map.srs_given ? "" : ", its first layer's")
              << "\n";
    std::vector<LayerReport> reports;
    Collect(files, map.layers, 0, reports);
    int number = 0;
    for (const LayerReport& report : reports) {
      const LayerDescription& layer = *report.layer;
      const std::string indent(2 + 2 * report.depth, ' ');
      const std::string more = indent + "   ";
      std::cout << indent << ++number << ": " << Echo(layer.name) << " ("
                << layer.kind << ", " << (layer.valid ? "valid" : "not valid")
                << ") " << layer.json_path << "\n";
      if (!layer.valid && !layer.reason.empty()) {
        std::cout << more << "reason: "
                  << OneLine(platform::CutEchoesOf(layer.reason, layer.source))
                  << "\n";
      }
      if (layer.kind == "group") continue;
      std::cout << more << "source: " << Echo(layer.source);
      if (!layer.table.empty()) std::cout << ", table " << Echo(layer.table);
      for (const std::string& option : layer.open_options) {
        std::cout << ", open option " << Echo(option);
      }
      std::cout << "\n";
      if (layer.kind == "raster" || !layer.valid) continue;
      std::cout << more;
      if (!layer.geometry_type.empty()) {
        std::cout << "geometry: " << layer.geometry_type << ", ";
      }
      std::cout << "features: "
                << (layer.feature_count ? std::to_string(*layer.feature_count)
                                        : "unknown")
                << ", selected: " << layer.selected_count
                << (layer.selectable ? "" : ", not selectable") << "\n";
      if (layer.kind == "feature") {
        std::cout << more << "coordinate system: "
                  << (layer.srs.empty() ? "none (taken to be the map's)"
                                        : layer.srs)
                  << ", extent in the map's: ";
        if (layer.extent) {
          const auto& e = *layer.extent;
          std::cout << Number(e[0]) << " " << Number(e[1]) << " "
                    << Number(e[2]) << " " << Number(e[3]);
        } else {
          std::cout << "none";
        }
        std::cout << "\n";
      }
      if (!layer.definition_query.empty()) {
        std::cout << more
                  << "definition query: " << Echo(layer.definition_query)
                  << "\n";
      }
      std::cout << more << "fields:";
      for (size_t i = 0; i < layer.fields.size(); ++i) {
        std::cout << (i == 0 ? " " : ", ") << i << " " << Echo(layer.fields[i]);
      }
      std::cout << "\n";
      std::cout << more << "record form: " << RecordForm(layer) << "\n";
      if (!report.parameters) {
        if (layer.kind == "feature") {
          std::cout << more << "hotlink: not searched (" << report.not_searched
                    << ")\n";
        }
        continue;
      }
      const ParameterFileReport& file = *report.parameters;
      if (!file.found) {
        std::cout << more << "parameter file: none at "
                  << Echo(ShownPath(file.path))
                  << " (the hotlink skips the layer"
                  << (OtherTableName(layer).empty()
                          ? std::string()
                          : "; it is named after the layer, not after its "
                            "table " +
                                Echo(OtherTableName(layer)))
                  << ")\n";
        continue;
      }
      std::cout << more << "parameter file: " << Echo(file.found_as) << "\n";
      if (!file.read_error.empty()) {
        std::cout << more << "  cannot be read: " << OneLine(file.read_error)
                  << "\n";
        continue;
      }
      for (const std::string_view key : hotlink::kHotlinkKeys) {
        auto found = file.values.find(key);
        if (found == file.values.end()) continue;
        std::cout << more << "  " << key << "=" << Echo(found->second) << "\n";
      }
      for (const ParameterProblem& problem : file.problems) {
        std::cout << more << "  problem: "
                  << (problem.key.empty() ? "" : problem.key + ": ")
                  << OneLine(problem.problem) << "\n";
      }
    }
    std::cout << "  graphics: " << map.graphics.size() << "\n";
    for (size_t i = 0; i < map.graphics.size(); ++i) {
      const auto& graphic = map.graphics[i];
      std::cout << "    " << i << ": " << graphic.kind
                << (graphic.selected ? ", selected" : "") << ": "
                << ShortGeometry(graphic.geometry) << "\n";
    }
  }
  std::cout.flush();
}

int RunLayers(const GlobalOptions& options) {
  std::unique_ptr<map_host::MapSession> map =
      LoadMapDocument(options, MapNeed::kRequired, LoadedWarnings::kEveryLayer);
  // The parameter files are found as the hotlink finds them: through the
  // platform. No store is needed for that.
  platform::PosixEnvOptions posix;
  std::unique_ptr<platform::Env> env = platform::NewPosixEnv(std::move(posix));
  const std::vector<MapDescription> maps = map->Describe();
  ParameterFiles files{*env, {}};
  if (options.json) {
    PrintJson(files, maps);
  } else {
    PrintWords(files, maps);
  }
  return kExitSuccess;
}

}  // namespace

void AddLayersCommand(CommandLine& cli) {
  cli.Add("layers",
          "the map as the host sees it: layers, validity and reason, fields, "
          "selections, parameter files and their problems",
          [&cli] { return RunLayers(cli.options()); });
}

}  // namespace quarvik::cli

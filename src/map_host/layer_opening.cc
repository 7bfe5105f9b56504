// SPDX-License-Identifier: MIT
#include "map_host/layer_opening.h"

#include <cctype>
#include <optional>

#include "map_host/connection.h"
#include "map_host/data_source.h"
#include "map_host/gdal_support.h"
#include "map_host/id_lookup.h"
#include "map_host/map_session.h"
#include "platform/text.h"

namespace quarvik::map_host {
namespace {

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

// Checks the definition query of `layer` against its data: a query GDAL
// refuses fails the reading of the document.
void CheckDefinitionQuery(DataSource& source, const DataLayerSpec& layer) {
  if (layer.query.empty()) return;
  std::string message;
  if (!source.AcceptsFilter(layer.query, &message)) {
    throw MapDocumentError(
        layer.document + ": " + layer.path +
            ".definitionQuery: " + "not a valid attribute filter" +
            (message.empty() ? std::string() : ": " + message),
        layer.path + ".definitionQuery");
  }
}

// The coordinate system of the data of `spec`: the data's own, else its
// "srs". A geographic system whose coordinates cannot be degrees (a
// GeoJSON file without "crs" holding projected coordinates) is not taken.
SpatialRef LayerSystemOf(DataSource& source, const DataLayerSpec& spec,
                         const std::function<void(std::string)>& warn) {
  SpatialRef own = CoordinateSystemOf(source.Lend().layer());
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

// The data set of `spec`; nullptr with `reason` when it does not open. A
// database that did not answer is not asked again for the next layer: each
// attempt may wait out the connect timeout.
std::shared_ptr<DataSource> OpenSource(const DataLayerSpec& spec, LayerLog& log,
                                       std::string& reason) {
  std::string connection_key = spec.source_path;
  for (const std::string& option : spec.open_options) {
    connection_key += '\n' + option;
  }
  if (auto failed = log.failed_connections.find(connection_key);
      failed != log.failed_connections.end()) {
    reason = failed->second;
    return nullptr;
  }
  const bool database = IsDatabaseConnection(spec.source_path);
  if (database &&
      log.connecting > std::chrono::seconds(kMapConnectBudgetSeconds)) {
    // The whole map's connection phase is bounded, every host of every
    // database together.
    reason = std::string(DataSource::kDatabaseNotOpened) +
             ": the map's database connections took more than " +
             std::to_string(kMapConnectBudgetSeconds) +
             " seconds together; this one was not tried";
    return nullptr;
  }
  const bool plain_file = !database && !spec.source_path.starts_with("/vsi") &&
                          spec.source_path.find("://") == std::string::npos;
  const auto began = std::chrono::steady_clock::now();
  auto source =
      DataSource::Open(spec.source_path, spec.table, spec.open_options, &reason,
                       plain_file ? log.idle_data_sets : nullptr);
  if (database) log.connecting += std::chrono::steady_clock::now() - began;
  if (!source && database &&
      reason.rfind(DataSource::kDatabaseNotOpened, 0) == 0) {
    log.failed_connections.emplace(connection_key, reason);
  }
  return source;
}

// The selected ids of `spec` that the data of `source` hold; the others
// are named in a warning. A GeoPackage tells whether any are missing from
// its index, without reading its features.
IdList KeptSelection(const DataSource& source, const DataLayerSpec& spec,
                     const std::function<void(std::string)>& warn) {
  const IdList& selection = spec.selection;
  const auto count = CountExistingIds(source, selection);
  if (count && *count == static_cast<int64_t>(selection->size())) {
    return selection;
  }
  IdSet existing = ExistingIds(source, selection);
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
    warn(spec.document + ": " + spec.path +
         ".selection: the data have no feature " + missing +
         " (left out of the selection)");
  }
  return std::make_shared<const IdSet>(std::move(existing));
}

// Gives the feature layer's `source` its coordinate systems; warnings of
// later searches go to the log while it lasts.
void SetSystems(DataSource& source, const DataLayerSpec& spec,
                const std::shared_ptr<LayerLog>& shared_log,
                const std::function<void(std::string)>& warn) {
  const auto log = std::weak_ptr<LayerLog>(shared_log);
  auto later = [log, place = spec.place](std::string text) {
    if (auto alive = log.lock()) {
      alive->warnings.emplace_back(place, std::move(text));
    }
  };
  auto settled = [log, place = spec.place](SettledWarning warning) {
    if (auto alive = log.lock()) {
      alive->unsettled.emplace_back(place, std::move(warning));
    }
  };
  const bool wanted = shared_log->warnings_wanted;
  source.SetSystems(std::make_shared<const LayerSystems>(
      LayerSystemOf(source, spec, warn), spec.map_system,
      spec.document + ": " + spec.path, spec.name,
      wanted ? std::function<void(std::string)>(later) : nullptr,
      wanted ? std::function<void(SettledWarning)>(settled) : nullptr));
}

}  // namespace

void SettleWarnings(LayerLog& log) {
  // Settling may ask for the map's system, which reads no layer's data.
  auto unsettled = std::move(log.unsettled);
  log.unsettled.clear();
  for (auto& [place, warning] : unsettled) {
    if (std::optional<std::string> text = warning()) {
      log.warnings.emplace_back(place, std::move(*text));
    }
  }
}

std::shared_ptr<host::ILayer> OpenDataLayer(
    const DataLayerSpec& spec, const std::shared_ptr<LayerLog>& shared_log) {
  LayerLog& log = *shared_log;
  const auto warn = [&](std::string text) {
    log.warnings.emplace_back(spec.place, std::move(text));
  };
  // Connection strings are shown with their passwords hidden.
  const std::string shown_source = platform::MaskPasswords(spec.source_text);
  std::string reason;
  std::shared_ptr<DataSource> source = OpenSource(spec, log, reason);
  IdList selection = spec.selection;
  if (source) {
    CheckDefinitionQuery(*source, spec);
    if (log.progress) {
      source->SetSelectionProgress(log.progress_min_features, log.progress);
    }
    selection = KeptSelection(*source, spec, warn);
    if (source->fields()->has_shape()) {
      SetSystems(*source, spec, shared_log, warn);
    }
  } else {
    // No password of a connection string reaches a message.
    reason = platform::MaskPasswords(OneLine(reason));
    warn(spec.document + ": " + spec.path + ": layer '" + spec.name +
         "' is not valid: cannot open " + shown_source +
         (spec.table.empty() ? "" : " table " + spec.table) + ": " + reason);
  }

  std::shared_ptr<TableLayer> layer;
  if (source && !source->fields()->has_shape()) {
    layer = std::make_shared<TableLayer>(spec.name, std::move(source),
                                         spec.selectable, spec.query,
                                         std::move(selection), true);
  } else {
    layer = std::make_shared<FeatureLayer>(
        spec.name, std::move(source), spec.workspace, spec.selectable,
        spec.query, std::move(selection), true);
  }
  if (!layer->Valid()) layer->SetInvalidReason(reason);
  log.data_layers.push_back({spec.pointer, layer, spec.path, shown_source,
                             spec.table, ShownOptions(spec.open_options),
                             reason});
  return layer;
}

}  // namespace quarvik::map_host

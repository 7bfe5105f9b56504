// SPDX-License-Identifier: MIT
// The map host the sessions of one run work on (--host): the embedded host,
// or the QGIS host, whose module (GPL, map_host/host_module.h) is loaded
// and started when the first map document is loaded and kept for the rest
// of the run.
#ifndef QUARVIK_APPS_QUARVIK2005_MAP_HOST_CHOICE_H_
#define QUARVIK_APPS_QUARVIK2005_MAP_HOST_CHOICE_H_

#include <memory>
#include <string>
#include <string_view>

#include "map_host/host_module.h"
#include "map_host/map_session.h"

namespace quarvik::cli {

// The names --host takes, and the default where $QUARVIK2005_HOST names
// none.
inline constexpr std::string_view kEmbeddedHost = "embedded";
inline constexpr std::string_view kQgisHost = "qgis";

class MapHostChoice {
 public:
  explicit MapHostChoice(std::string name) : name_(std::move(name)) {}
  ~MapHostChoice();
  MapHostChoice(const MapHostChoice&) = delete;
  MapHostChoice& operator=(const MapHostChoice&) = delete;

  const std::string& name() const { return name_; }
  // Whether this build has the QGIS host.
  static bool QgisBuilt();

  // As map_host::MapSession::Load and LoadFromText, on the chosen host.
  // Raises BadInput (kind "host") when the QGIS host cannot start.
  std::unique_ptr<map_host::MapSession> Load(
      const std::string& path, const map_host::MapLoadOptions& options);
  std::unique_ptr<map_host::MapSession> LoadFromText(
      std::string_view json, const std::string& base_folder,
      const std::string& name, const map_host::MapLoadOptions& options);

 private:
  // The QGIS host's module, started on the first call.
  map_host::HostModule& Module();

  std::string name_;
  std::unique_ptr<map_host::HostModule> module_;
};

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_MAP_HOST_CHOICE_H_

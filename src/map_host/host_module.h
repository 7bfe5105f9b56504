// SPDX-License-Identifier: MIT
// A map host kept in a module of its own and loaded at run time: the QGIS
// host behind `quarvik2005 --host qgis` (GPL, so that no MIT program links
// QGIS). The module exports one C function, kCreateHostModuleSymbol, that
// starts its host; the object it gives loads map documents onto that host
// as MapSession::Load and LoadFromText load them onto the embedded one.
//
// Sessions of one module run one after another; every session goes before
// the module object does. The module's code stays loaded until the process
// ends (the libraries behind it are not made to be unloaded).
#ifndef QUARVIK_MAP_HOST_HOST_MODULE_H_
#define QUARVIK_MAP_HOST_HOST_MODULE_H_

#include <memory>
#include <string>
#include <string_view>

#include "map_host/map_session.h"

namespace quarvik::map_host {

class HostModule {
 public:
  virtual ~HostModule() = default;
  // The host's name as the user chose it ("qgis") and its version.
  virtual std::string Name() const = 0;
  virtual std::string Version() const = 0;
  // As MapSession::Load and LoadFromText: the same document errors
  // (MapDocumentError) and warnings, on this host.
  virtual std::unique_ptr<MapSession> Load(const std::string& path,
                                           const MapLoadOptions& options) = 0;
  virtual std::unique_ptr<MapSession> LoadFromText(
      std::string_view json, const std::string& base_folder,
      const std::string& name, const MapLoadOptions& options) = 0;
};

// The module's entry point: starts the host and returns its module object
// (the caller deletes it), or nullptr with `*error` saying why the host
// cannot start.
using CreateHostModuleFn = HostModule* (*)(std::string* error);
inline constexpr char kCreateHostModuleSymbol[] = "QuarvikCreateHostModule";

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_HOST_MODULE_H_

// SPDX-License-Identifier: GPL-2.0-or-later
// The entry point of the QGIS host module (map_host/host_module.h).
#include <exception>
#include <string>

#include "map_host/host_module.h"
#include "qgis_session/qgis_map_session.h"

extern "C" __attribute__((visibility("default"))) quarvik::map_host::HostModule*
QuarvikCreateHostModule(std::string* error) {
  try {
    return new quarvik::qgis_session::QgisHostModule();
  } catch (const std::exception& failure) {
    if (error != nullptr) *error = failure.what();
  } catch (...) {
    if (error != nullptr) *error = "QGIS cannot start";
  }
  return nullptr;
}

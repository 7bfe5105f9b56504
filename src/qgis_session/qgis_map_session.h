// SPDX-License-Identifier: GPL-2.0-or-later
// A map document as a session of the QGIS host, headless: the document is
// read by the embedded host (its errors, its warnings, and the document it
// writes back), and its focus map is built as the QGIS project
// (project_builder.h) with an offscreen map canvas of the document's
// device size. The library works on the QGIS host (src/qgis_host) over
// that project; saving takes the QGIS layers' selections and the added
// annotations back into the document.
#ifndef QUARVIK_QGIS_SESSION_QGIS_MAP_SESSION_H_
#define QUARVIK_QGIS_SESSION_QGIS_MAP_SESSION_H_

#include <memory>
#include <string>
#include <string_view>

#include "map_host/host_module.h"
#include "map_host/map_session.h"
#include "qgis_session/qgis_runtime.h"

namespace quarvik::qgis_session {

// Opens `embedded` (the document as the embedded host read it from `text`,
// relative paths from `base_folder`) on the QGIS host. QGIS must be
// running (QgisRuntime) for as long as the session lives.
std::unique_ptr<map_host::MapSession> OpenQgisSession(
    std::unique_ptr<map_host::MapSession> embedded, const std::string& text,
    const std::string& base_folder);

// The host module of `quarvik2005 --host qgis`: QGIS started once for the
// process, each document loaded as a session on it.
class QgisHostModule : public map_host::HostModule {
 public:
  std::string Name() const override { return "qgis"; }
  std::string Version() const override { return QgisRuntime::Version(); }
  std::unique_ptr<map_host::MapSession> Load(
      const std::string& path,
      const map_host::MapLoadOptions& options) override;
  std::unique_ptr<map_host::MapSession> LoadFromText(
      std::string_view json, const std::string& base_folder,
      const std::string& name,
      const map_host::MapLoadOptions& options) override;

 private:
  QgisRuntime runtime_;
};

}  // namespace quarvik::qgis_session

#endif  // QUARVIK_QGIS_SESSION_QGIS_MAP_SESSION_H_

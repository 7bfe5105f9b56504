// SPDX-License-Identifier: GPL-2.0-or-later
// The QGIS host application: the project as the map document, the canvas as
// the focus map and its display, status-bar pane 0, the library's loaded
// extensions and the factory of new host objects.
//
// Errors: every host operation that fails raises platform::RuntimeError with
// its HRESULT (host_error.h), as the GDAL host does.
#ifndef QUARVIK_QGIS_HOST_APPLICATION_H_
#define QUARVIK_QGIS_HOST_APPLICATION_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/component.h"
#include "host/extension_table.h"
#include "host/host.h"
#include "qgis_host/host_context.h"

namespace quarvik::qgis_host {

class QgisDocument : public host::IMxDocument {
 public:
  explicit QgisDocument(const HostContext& context);
  std::shared_ptr<host::IMap> FocusMap() const override;
  // The canvas, or a page layout while a layout designer is in front.
  std::shared_ptr<host::IActiveView> ActiveView() const override;

 private:
  HostContext context_;
};

class Application : public host::IApplication {
 public:
  explicit Application(HostContext context);

  std::shared_ptr<host::IHostObject> Document() const override;
  // Pane 0 is QGIS's status bar; other panes are kept here.
  void SetStatusMessage(int32_t pane, std::string_view text) override;
  std::string StatusMessage(int32_t pane) const override;
  // The canvas's pixels (logical, top left 0, 0) to map units.
  std::shared_ptr<host::IDisplayTransformation> DisplayTransformation()
      const override;
  // Programmatic identifiers compared without regard to letter case.
  host::ComPtr<host::IUnknown> FindExtensionByProgId(
      std::string_view prog_id) override;

  std::shared_ptr<host::IElement> NewPolygonElement() override;
  std::shared_ptr<host::ISimpleFillSymbol> NewSimpleFillSymbol() override;
  std::shared_ptr<host::ISelectionEnvironment> NewSelectionEnvironment()
      override;

  void AddExtension(std::string_view prog_id,
                    host::ComPtr<host::IUnknown> extension);
  // Drops every extension reference (before the library goes).
  void ReleaseExtensions();
  const HostContext& context() const { return context_; }

 private:
  HostContext context_;
  std::map<int32_t, std::string> status_;
  host::ExtensionTable extensions_;
};

}  // namespace quarvik::qgis_host

#endif  // QUARVIK_QGIS_HOST_APPLICATION_H_

// SPDX-License-Identifier: GPL-2.0-or-later
// The Quarvik2005 plug-in for QGIS. At initGui it loads the component
// library by the path the settings store registers, attaches the POSIX
// platform, creates the extension (state 1), builds the toolbar and the
// menu from the library's definition classes (captions, tooltips,
// pictures), gives the hotlink tool a map tool with the tool's cursor, and
// routes clicks and map presses to OnClick and OnMouseDown. The two dialog
// commands get real modeless windows. unload takes all of it down again.
#ifndef QUARVIK_QGIS_HOST_PLUGIN_QUARVIK_PLUGIN_H_
#define QUARVIK_QGIS_HOST_PLUGIN_QUARVIK_PLUGIN_H_

#include <qgisplugin.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/component.h"
#include "hotlink_map_tool.h"
#include "library/interfaces.h"
#include "plugin_platform.h"
#include "press_hooks.h"
#include "qgis_host/host_context.h"

class QAction;
class QMenu;
class QToolBar;
class QgisInterface;
class QgsCoordinateReferenceSystem;

namespace quarvik::client {
class ComponentLoader;
}  // namespace quarvik::client

namespace quarvik::qgis_host {
class AnnotationSelection;
class Application;
}  // namespace quarvik::qgis_host

namespace quarvik::qgis_plugin {

class DialogWindow;
class HotlinkMapTool;

inline constexpr const char* kPluginName = "Quarvik2005";
inline constexpr const char* kPluginDescription =
    "Hands borings, water works and geological sections from the map to "
    "Morvane. By the Quarvik2005ArcGIS project; help: Help > Plugins > "
    "Quarvik2005 (the README's QGIS section, also at "
    "share/doc/quarvik2005/README.md); issues: the project's tracker.";
inline constexpr const char* kPluginCategory = "Plugins";
inline constexpr const char* kPluginVersion = "1.0";
// The plug-in's setting (QGIS's settings, section Plugins) naming the
// coordinate system the actions work in: any definition QGIS takes
// ("EPSG:25832", WKT, a PROJ string); empty: the project's.
inline constexpr const char* kWorkingCrsKey = "Quarvik2005/workingCrs";

class QuarvikPlugin : public QObject, public QgisPlugin {
  Q_OBJECT

 public:
  explicit QuarvikPlugin(QgisInterface* iface);
  ~QuarvikPlugin() override;

  void initGui() override;
  void unload() override;

  // Asks every item whether it is enabled, as the host does before it
  // shows them.
  void RefreshEnabled();

 private:
  struct Item {
    std::string prog_id;
    host::ComPtr<host::IUnknown> object;
    host::ComPtr<library::ICommand> command;
    // QGIS may delete these first when it quits.
    QPointer<QAction> action;
    QPointer<HotlinkMapTool> map_tool;
    QPointer<DialogWindow> window;
  };

  void Start();
  // The entry under QGIS's Help > Plugins that opens the README's QGIS
  // section.
  void AddHelpEntry();
  Item* ItemFor(const std::string& prog_id);
  void Clicked(Item& item);
  void Report(const std::string& member, const std::exception& error);
  void ReportText(const std::string& text);
  // A warning on the message bar and in the log.
  void Warn(const std::string& text);
  // Around a press that may hand off (the map press, a dialog's default
  // button), as the command line says it: before it, a map none of whose
  // feature layers opens; after it, unless it failed or started the
  // activator, the part of the Morvane installation it did not find.
  PressHooks Press();
  void BeforePress();
  void AfterPress(bool failed);
  // The system the working-system setting names; not valid when it names
  // none (the host then works in the project's).
  QgsCoordinateReferenceSystem WorkingCrs();
  // Before a section: warns when the working system is geographic or its
  // scale factor at the selected line's centre is far from 1.
  void WarnOfDistances();

  QgisInterface* iface_;
  // QGIS parents the plug-in to its main window, which deletes the canvas
  // before it; never touched through iface_ once gone.
  QPointer<QgsMapCanvas> canvas_;
  PluginPlatform platform_;
  std::unique_ptr<client::ComponentLoader> loader_;
  std::unique_ptr<qgis_host::AnnotationSelection> annotations_;
  std::shared_ptr<qgis_host::Application> application_;
  qgis_host::HostContext context_;
  host::ComPtr<host::IUnknown> extension_;
  std::vector<std::unique_ptr<Item>> items_;
  QPointer<QToolBar> toolbar_;
  QPointer<QMenu> menu_;
  // The help entry under QGIS's Help > Plugins.
  QPointer<QAction> help_;
  QTimer enabled_timer_;
  // The setting last found not to name a system, warned of once.
  QString bad_working_crs_;
  // The activator's starts before the press now being handled.
  int64_t starts_before_press_ = 0;
};

}  // namespace quarvik::qgis_plugin

#endif  // QUARVIK_QGIS_HOST_PLUGIN_QUARVIK_PLUGIN_H_

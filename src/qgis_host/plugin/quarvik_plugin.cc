// SPDX-License-Identifier: GPL-2.0-or-later
#include "quarvik_plugin.h"

#include <qgisinterface.h>
#include <qgslayoutdesignerinterface.h>
#include <qgsmapcanvas.h>
#include <qgsmessagebar.h>
#include <qgsmessagelog.h>
#include <qgsproject.h>
#include <qgssettings.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "client/component_loader.h"
#include "client/install_diagnosis.h"
#include "dialog_window.h"
#include "host/dialog.h"
#include "host/layer_check.h"
#include "hotlink_map_tool.h"
#include "install_paths.h"
#include "library/classes.h"
#include "pictures.h"
#include "platform/diagnostics.h"
#include "platform/error.h"
#include "qgis_host/annotation_selection.h"
#include "qgis_host/application.h"
#include "qgis_host/geometry.h"
#include "qgis_host/map.h"
#include "qgis_host/map_system.h"

namespace quarvik::qgis_plugin {
namespace {

// The item definition the toolbar and the menu fill in.
class ItemDef : public host::IItemDef {
 public:
  // Called back by GetItemInfo. The id is copied into a string because a view does not own its
  // text.
  void SetId(std::string_view prog_id) override { id = std::string(prog_id); }
  std::string id;
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A RuntimeError carries a number and a description, so number 5 with the description "x" reads
// "error 5: x". Other exceptions give their what() text.
std::string Describe(const std::exception& error) {
  if (const auto* runtime =
          dynamic_cast<const platform::RuntimeError*>(&error)) {
    return "error " + std::to_string(runtime->number()) + ": " +
           runtime->description();
  }
  return error.what();
}

}  // namespace

// The timer is only configured here. Start() starts it as its last step, once the items it polls
// exist.
QuarvikPlugin::QuarvikPlugin(QgisInterface* iface)
    : QgisPlugin(kPluginName, kPluginDescription, kPluginCategory,
                 kPluginVersion, QgisPlugin::UI),
      iface_(iface) {
  enabled_timer_.setInterval(500);
  connect(&enabled_timer_, &QTimer::timeout, this,
          &QuarvikPlugin::RefreshEnabled);
}

// unload() may already have run, from QGIS or after a failed initGui. It leaves its pointers null
// and the item list empty, so a second run finds nothing to take down.
QuarvikPlugin::~QuarvikPlugin() { unload(); }

// The log is written first and does not depend on the message bar, which may be null.
void QuarvikPlugin::ReportText(const std::string& text) {
  QgsMessageLog::logMessage(Text(text), kPluginName,
                            Qgis::MessageLevel::Critical);
  if (QgsMessageBar* bar = iface_->messageBar()) {
    bar->pushCritical(kPluginName, Text(text));
  }
}

void QuarvikPlugin::Warn(const std::string& text) {
  QgsMessageLog::logMessage(Text(text), kPluginName,
                            Qgis::MessageLevel::Warning);
  if (QgsMessageBar* bar = iface_->messageBar()) {
    bar->pushWarning(kPluginName, Text(text));
  }
}

// Reads the setting anew on each call, so a changed value takes effect without reloading the
// plug-in. An empty or blank setting returns an invalid system, which stands for the project's
// own.
QgsCoordinateReferenceSystem QuarvikPlugin::WorkingCrs() {
  const QString definition =
      QgsSettings()
          .value(kWorkingCrsKey, QString(), QgsSettings::Plugins)
          .toString()
          .trimmed();
  if (definition.isEmpty()) return {};
  QgsCoordinateReferenceSystem crs(definition);
  // A definition the constructor does not accept gets a second try through QGIS's parser for user
  // input.
  if (!crs.isValid()) crs.createFromUserInput(definition);
  // Only the last bad text is remembered, so that repeated calls do not repeat the warning.
  // Settings A, A, B, A, all bad, warn three times; a valid value in between does not clear the
  // memory.
  if (!crs.isValid() && definition != bad_working_crs_) {
    bad_working_crs_ = definition;
    Warn("the setting " + std::string(kWorkingCrsKey) + " \"" +
         definition.toStdString() +
         "\" names no coordinate system QGIS knows: the actions work in "
         "the project's");
  }
  return crs;
}

// Looks at the first selected element only and returns quietly when nothing is selected. It is
// advice: an exception here is swallowed and does not disturb the click that led to it.
void QuarvikPlugin::WarnOfDistances() {
  if (!canvas_) return;
  try {
    qgis_host::QgisMap map(context_);
    if (map.ElementSelectionCount() < 1) return;
    // The element holds the geometry while it is read.
    const std::shared_ptr<host::IGeometry> shape =
        map.SelectedElement(0)->Geometry();
    const QgsGeometry& line =
        qgis_host::RequireQgsGeometry(shape, "selected line");
    if (auto warning = qgis_host::SectionDistanceWarning(
            qgis_host::MapCrs(context_), line)) {
      Warn(*warning);
    }
  } catch (const std::exception&) {
    // The section itself says what is wrong with the selection.
  }
}

// Both hooks capture `this`. They are handed to the map tools and dialog windows, which unload()
// deletes before it releases the application, the loader and the platform that the hooks use.
PressHooks QuarvikPlugin::Press() {
  return {[this] { BeforePress(); },
          [this](bool failed) { AfterPress(failed); }};
}

void QuarvikPlugin::BeforePress() {
  if (!platform_.env || !application_) return;
  // Taken before the layer check, which may throw, so AfterPress compares with a count from this
  // press and not from an earlier one.
  starts_before_press_ = platform_.env->starts();
  try {
    host::WarnIfNoLayerOpens(*platform_.env, *application_);
  } catch (const std::exception&) {
    // Nothing may leave a Qt event; the press meets the failure itself.
  }
}

void QuarvikPlugin::AfterPress(bool failed) {
  if (!platform_.env || !loader_) return;
  // A changed count means a program was started, so nothing needs diagnosing: 3 before and 4 after
  // returns here, while 3 and 3 goes on to the installation check.
  if (failed || platform_.env->starts() != starts_before_press_) return;
  try {
    if (const auto d = client::InstallDiagnostic(
            *platform_.env, loader_->library().InstallFinding(),
            platform_.store_path)) {
      Warn(platform::DiagnosticText(*d));
    }
  } catch (const std::exception&) {
    // Nothing may leave a Qt event; the press said what it found.
  }
}

void QuarvikPlugin::Report(const std::string& member,
                           const std::exception& error) {
  ReportText(member + " failed: " + Describe(error));
}

// Start() may throw at many points. Each failure is reported first and then undone by unload(),
// which copes with a half-built state because it tests or null-deletes what it takes down.
void QuarvikPlugin::initGui() {
  try {
    Start();
  } catch (const client::LoadError& error) {
    std::string text = error.what();
    // The advice to register is added for this cause alone; other load failures keep just their
    // own text.
    if (error.failure().cause == client::LoadFailure::Cause::kNotRegistered) {
      text += ". Register the component library first (quarvik2005 register).";
    }
    ReportText(text);
    unload();
  } catch (const std::exception& error) {
    Report("Quarvik2005 plug-in start", error);
    unload();
  }
}

// The order matters: the environment comes first because the loader is given it, then the
// application built on the host context, then the extension, and last the items, whose commands
// receive the application in OnCreate.
void QuarvikPlugin::Start() {
  platform_ = NewPluginPlatform(
      iface_->mainWindow(),
      [this](std::string_view text) { Warn(std::string(text)); });
  // The plug-in loads only a registered library: there is none beside QGIS.
  loader_ = std::make_unique<client::ComponentLoader>(
      *platform_.env, library::kProgIdMorvaneExt,
      platform_.store_path.empty()
          ? std::string("(none: set HOME or QUARVIK2005_REGISTRY)")
          : platform_.store_path);
  // The loader is looked up at each call, not captured, because unload() resets it before the
  // environment that keeps this function.
  platform_.env->SetWorkFileSource([this] {
    return loader_ ? loader_->library().WorkFile() : std::string();
  });

  QgsMapCanvas* canvas = iface_->mapCanvas();
  canvas_ = canvas;
  annotations_ = std::make_unique<qgis_host::AnnotationSelection>();
  if (canvas != nullptr) annotations_->WatchCanvas(canvas);
  qgis_host::HostContext context;
  context.project = QgsProject::instance();
  context.canvas = canvas;
  context.status_bar = iface_->statusBarIface();
  context.annotations = annotations_.get();
  QgisInterface* iface = iface_;
  // The lambda captures a copy of the interface pointer, and the active layer is asked for at each
  // call, so it follows the user's current choice.
  context.active_layer = [iface] { return iface->activeLayer(); };
  context.working_crs = [this] { return WorkingCrs(); };
  context.warn = [this](const std::string& text) { Warn(text); };
  // Beside QGIS's own status texts: the main window's message line.
  context.note = [iface](const QString& text) {
    if (auto* window = qobject_cast<QMainWindow*>(iface->mainWindow())) {
      // The message clears itself after 10000 ms, that is 10 seconds.
      window->statusBar()->showMessage(text, 10000);
    }
  };
  // True only when the application's active window is the window of an open layout designer; with
  // no active window it is false.
  context.layout_in_front = [iface] {
    QWidget* front = QApplication::activeWindow();
    if (front == nullptr) return false;
    for (QgsLayoutDesignerInterface* designer : iface->openLayoutDesigners()) {
      if (designer != nullptr && designer->window() == front) return true;
    }
    return false;
  };
  context_ = context;
  application_ = std::make_shared<qgis_host::Application>(context);

  // The extension, enabled: the items follow its state.
  std::string member = std::string(library::kProgIdMorvaneExt) + ": creation";
  extension_ = loader_->Create(library::kProgIdMorvaneExt);
  // An extension without this interface is simply not started up, and the same holds for the state
  // below. Both calls come before the toolbar and menu are built, so the items first meet an
  // extension already set up.
  if (auto extension = host::QueryInterface<library::IExtension>(extension_)) {
    extension->Startup(platform::Empty{});
  }
  if (auto config =
          host::QueryInterface<library::IExtensionConfig>(extension_)) {
    config->SetState(1);
  }
  application_->AddExtension(library::kProgIdMorvaneExt, extension_);

  // The toolbar.
  if (auto object = loader_->TryCreate(library::kProgIdExtToolBar)) {
    if (auto bar = host::QueryInterface<library::IToolBarDef>(object)) {
      toolbar_ = iface_->addToolBar(Text(bar->Caption()));
      if (toolbar_) {
        toolbar_->setObjectName(Text(bar->Name()));
        const int32_t count = bar->ItemCount();
        for (int32_t position = 0; position < count; ++position) {
          ItemDef item_def;
          bar->GetItemInfo(position, item_def);
          // An item that cannot be made yields null and is left out, while the others are still
          // added. The menu below gets the same Item for the same id, so both places share one
          // action and its enabled and checked state.
          if (Item* item = ItemFor(item_def.id)) {
            toolbar_->addAction(item->action);
          }
        }
      }
    }
  }

  // The menu: a top-level menu before Help, else under Plugins.
  if (auto object = loader_->TryCreate(library::kProgIdExtMenuBar)) {
    if (auto menu_def = host::QueryInterface<library::IMenuDef>(object)) {
      menu_ = new QMenu(Text(menu_def->Caption()), iface_->mainWindow());
      menu_->setObjectName(Text(menu_def->Name()));
      const int32_t count = menu_def->ItemCount();
      for (int32_t position = 0; position < count; ++position) {
        ItemDef item_def;
        menu_def->GetItemInfo(position, item_def);
        if (Item* item = ItemFor(item_def.id)) menu_->addAction(item->action);
      }
      // Refreshes as the menu opens, so its entries need not wait up to 500 ms for the next timer
      // tick.
      connect(menu_, &QMenu::aboutToShow, this, &QuarvikPlugin::RefreshEnabled);
      auto* window = qobject_cast<QMainWindow*>(iface_->mainWindow());
      const bool root_level = static_cast<bool>(
          host::QueryInterface<library::IRootLevelMenu>(object));
      // The IRootLevelMenu interface serves as a marker here; none of its methods is called. A
      // marked menu goes before Help, or at the end of the menu bar when there is no Help menu.
      if (root_level && window != nullptr) {
        QMenu* help = iface_->helpMenu();
        if (help != nullptr) {
          window->menuBar()->insertMenu(help->menuAction(), menu_);
        } else {
          window->menuBar()->addMenu(menu_);
        }
      } else if (QMenu* plugins = iface_->pluginMenu()) {
        plugins->addMenu(menu_);
      }
    }
  }
  AddHelpEntry();
  // The first refresh sets the states at once; from then on the timer repeats it twice a second.
  RefreshEnabled();
  enabled_timer_.start();
}

void QuarvikPlugin::AddHelpEntry() {
  QMenu* help = iface_->pluginHelpMenu();
  // Falls back from the plug-in help menu to the general Help menu; with neither, no entry is made
  // and help_ stays null.
  if (help == nullptr) help = iface_->helpMenu();
  if (help == nullptr) return;
  help_ = new QAction(QStringLiteral("Quarvik2005"), iface_->mainWindow());
  help_->setObjectName(QStringLiteral("Quarvik2005Help"));
  help_->setToolTip(
      QStringLiteral("The Quarvik2005 plug-in: the README's QGIS section"));
  QUrl url = QUrl::fromLocalFile(ReadmeFile());
  url.setFragment(QStringLiteral("the-qgis-plug-in"));
  help_->setData(url);
  // The lambda holds its own copy of the URL, as the local one is gone when the entry is clicked.
  connect(help_, &QAction::triggered, this,
          [url] { QDesktopServices::openUrl(url); });
  help->addAction(help_);
}

// Returns the existing item for a known id, else builds one: object, command, action, then a map
// tool or a dialog window. Failures are reported and return null without being stored, so an id
// listed in both toolbar and menu is tried, and reported, twice.
QuarvikPlugin::Item* QuarvikPlugin::ItemFor(const std::string& prog_id) {
  for (auto& item : items_) {
    if (item->prog_id == prog_id) return item.get();
  }
  auto item = std::make_unique<Item>();
  item->prog_id = prog_id;
  try {
    item->object = loader_->TryCreate(prog_id);
    item->command = host::QueryInterface<library::ICommand>(item->object);
    if (!item->command) {
      ReportText(prog_id + " is not a command of the library " +
                 loader_->library().path());
      return nullptr;
    }
    // The command receives the application before its caption, name and picture are asked for.
    item->command->OnCreate(application_);
    auto* action =
        new QAction(Text(item->command->Caption()), iface_->mainWindow());
    action->setObjectName(Text(item->command->Name()));
    action->setToolTip(Text(item->command->Tooltip()));
    action->setStatusTip(Text(item->command->Message()));
    action->setIcon(
        IconOf(loader_->LibraryFor(prog_id), item->command->Bitmap()));
    item->action = action;
    // A tool gets a checkable action and a map tool; only an object that is not a tool is tried as
    // a dialog command. A plain command gets neither, and its click ends with OnClick.
    if (auto tool = host::QueryInterface<library::ITool>(item->object)) {
      action->setCheckable(true);
      item->map_tool = new HotlinkMapTool(
          iface_->mapCanvas(), tool,
          [this](const std::string& member, const std::exception& error) {
            Report(member, error);
          },
          Press());
      // Ties the action to the tool, so QGIS checks it while the tool is active and unchecks it
      // when another takes over.
      item->map_tool->setAction(action);
      if (std::optional<QCursor> cursor =
              CursorOf(loader_->LibraryFor(prog_id), tool->Cursor())) {
        item->map_tool->setCursor(*cursor);
      }
    } else if (auto dialog =
                   host::QueryInterface<host::IDialogCommand>(item->object)) {
      // Parented to QGIS's main window as a tool window, as QGIS's own
      // modeless dialogs are (the library's forms have no owner, which only
      // suits the desktop GIS they were made for).
      item->window = new DialogWindow(
          dialog->Dialog(),
          [this](const std::string& text) { ReportText(text); }, Press(),
          iface_->mainWindow());
    }
  } catch (const std::exception& error) {
    Report(prog_id, error);
    // The action's Qt parent is the main window, so dropping the item alone would not delete it.
    // Deleting null, when no action was stored yet, does nothing.
    delete item->action.data();
    return nullptr;
  }
  // The raw pointer stays valid after the move: the vector holds unique_ptrs, so its growth moves
  // the pointers and not the Items. The click handler and the callers rely on this.
  Item* result = item.get();
  connect(result->action, &QAction::triggered, this,
          [this, result] { Clicked(*result); });
  items_.push_back(std::move(item));
  return result;
}

// OnClick comes first, and a failure stops there: the current map tool stays and no window is
// shown.
void QuarvikPlugin::Clicked(Item& item) {
  try {
    item.command->OnClick();
  } catch (const std::exception& error) {
    Report(item.prog_id + ": OnClick", error);
    return;
  }
  // Runs after OnClick has succeeded, so it reads the selection as the click left it.
  if (item.prog_id == library::kProgIdExtSelectByLine) WarnOfDistances();
  // The canvas is tested through its QPointer, which is null once QGIS has deleted it.
  if (item.map_tool && canvas_) canvas_->setMapTool(item.map_tool);
  if (item.window) item.window->ShowModel();
}

// An Enabled() that throws counts as disabled and is not reported, since the timer would repeat
// the message every half second. The action is touched only when its state changes or, in other
// words, not on a tick that finds it as it was.
void QuarvikPlugin::RefreshEnabled() {
  for (auto& item : items_) {
    bool enabled = false;
    try {
      enabled = item->command->Enabled();
    } catch (const std::exception&) {
      enabled = false;
    }
    if (item->action && item->action->isEnabled() != enabled) {
      item->action->setEnabled(enabled);
    }
  }
}

// Takes things down from the user interface inwards: timer, map tools and windows, toolbar and
// menus, actions, then commands, extension, application, loader and environment. Stopping the
// timer first keeps RefreshEnabled away from items being deleted. The QPointers read null for
// whatever Qt has already deleted, which makes each delete harmless.
void QuarvikPlugin::unload() {
  enabled_timer_.stop();
  for (auto& item : items_) {
    if (item->map_tool) {
      // An active tool is taken off the canvas before it is deleted, so the canvas is not left
      // with a tool that no longer exists.
      if (canvas_ && canvas_->mapTool() == item->map_tool) {
        canvas_->unsetMapTool(item->map_tool);
      }
      delete item->map_tool.data();
    }
    delete item->window.data();
  }
  delete toolbar_.data();
  delete menu_.data();
  delete help_.data();
  for (auto& item : items_) delete item->action.data();
  // Releases the commands and their objects while the extension, the application and the loader
  // that made them are still there.
  items_.clear();
  if (extension_) {
    if (auto extension =
            host::QueryInterface<library::IExtension>(extension_)) {
      try {
        // A failing Shutdown must not stop the releases that follow.
        extension->Shutdown();
      } catch (const std::exception&) {
        // The host's last word: nothing to report to.
      }
    }
  }
  // The application was given the extension in Start(), so it lets go of it before the plug-in
  // drops its own reference.
  if (application_) application_->ReleaseExtensions();
  extension_.Reset();
  application_.reset();
  annotations_.reset();
  loader_.reset();
  // Goes last because the loader was built on this environment. BeforePress and AfterPress test it
  // for null and do nothing afterwards.
  platform_.env.reset();
}

}  // namespace quarvik::qgis_plugin

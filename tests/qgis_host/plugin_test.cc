// SPDX-License-Identifier: GPL-2.0-or-later
// The plug-in loaded as QGIS loads it (QLibrary, its C entry points,
// classFactory with a QgisInterface, initGui), on a stub of QGIS's
// interface that gives it a real main window, map canvas and status bar:
// its toolbar and menu, the items' texts, enabled state and pictures, the
// hotlink tool on the canvas, the two dialog windows, and unload.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <qgisplugin.h>
#include <qgsapplication.h>
#include <qgscoordinatetransform.h>
#include <qgsmapcanvas.h>
#include <qgsmaptool.h>
#include <qgsmessagebar.h>
#include <qgsmessagebaritem.h>
#include <qgsmessagelog.h>
#include <qgsproject.h>
#include <qgssettings.h>
#include <qgsstatusbar.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "cases/user_warning_cases.h"
#include "morvane_sandbox.h"
#include "qgis_interface_stub.h"
#include "support/wait.h"

namespace quarvik::testing {
namespace {

// The order is that of the actions on the toolbar and in the menu: 0 opens the section dialog, 1
// the selection dialog, 2 is the hotlink tool. Tests address an action by its index here and
// Action() finds it by the exact text, so a changed order or wording breaks both.
const char* const kCaptions[] = {"Select Borings/Water Works from line",
                                 "Save Borings/Water Works in selection",
                                 "Quarvik2005 Hotlink"};

// QGIS's interface as far as the plug-in uses it, on real widgets.
class TestInterface : public QgisInterfaceStub {
 public:
  // The window is the parent or owner of the widgets made here, so the plain pointers are never
  // deleted by hand. It is shown at a fixed size because the canvas needs a real size to turn map
  // points into pixels and to receive mouse clicks.
  TestInterface() {
    window_.setObjectName(QStringLiteral("QgisApp"));
    canvas_ = new QgsMapCanvas(&window_);
    // Without a frame the viewport fills the whole canvas widget.
    canvas_->setFrameShape(QFrame::NoFrame);
    window_.setCentralWidget(canvas_);
    status_bar_ = new QgsStatusBar(&window_);
    message_bar_ = new QgsMessageBar(&window_);
    window_.statusBar()->addPermanentWidget(status_bar_, 10);
    plugins_ = window_.menuBar()->addMenu(QStringLiteral("&Plugins"));
    // Added after the Plugins menu so that Help stands last: the toolbar test expects the
    // plug-in's own menu directly before it.
    help_ = window_.menuBar()->addMenu(QStringLiteral("&Help"));
    plugin_help_ = help_->addMenu(QStringLiteral("&Plugins"));
    window_.resize(1000, 700);
    window_.show();
  }

  QWidget* mainWindow() override { return &window_; }
  QgsMapCanvas* mapCanvas() override { return canvas_; }
  QgsStatusBar* statusBarIface() override { return status_bar_; }
  QMenu* pluginMenu() override { return plugins_; }
  QMenu* helpMenu() override { return help_; }
  QMenu* pluginHelpMenu() override { return plugin_help_; }
  // The new toolbar belongs to the window, which is why the tests find it again with findChildren
  // on the window.
  QToolBar* addToolBar(const QString& name) override {
    return window_.addToolBar(name);
  }
  QgsMapLayer* activeLayer() override { return active_layer_; }
  QgsMessageBar* messageBar() override { return message_bar_; }
  // The layer is only pointed to, not owned; the test that sets one gives it to the project.
  void SetActiveLayer(QgsMapLayer* layer) { active_layer_ = layer; }
  // The texts of the message bar's items, oldest first.
  std::vector<std::string> BarTexts() const {
    std::vector<std::string> texts;
    for (QgsMessageBarItem* item : message_bar_->items()) {
      texts.push_back(item->text().toStdString());
    }
    // The bar hands out its newest item first.
    std::reverse(texts.begin(), texts.end());
    return texts;
  }

  QMainWindow& window() { return window_; }
  QgsStatusBar& status_bar() { return *status_bar_; }
  QgsMessageBar& message_bar() { return *message_bar_; }
  QMenu& plugin_help() { return *plugin_help_; }

 private:
  // Owns the widgets the pointers below refer to; they stay valid for as long as this member
  // lives.
  QMainWindow window_;
  QgsMapCanvas* canvas_;
  QgsStatusBar* status_bar_;
  QgsMessageBar* message_bar_;
  // Null, as when nothing is chosen in the layer tree, until a test calls SetActiveLayer().
  QgsMapLayer* active_layer_ = nullptr;
  QMenu* plugins_;
  QMenu* help_;
  QMenu* plugin_help_;
};

using ClassFactory = QgisPlugin* (*)(QgisInterface*);
using TypeFn = int (*)();
using TextFn = const QString* (*)();
using UnloadFn = void (*)(QgisPlugin*);

// Each test gets a fresh fixture: its own installation, main window and plug-in. SetUp() only
// loads the shared library, so a test can first arrange layers, the canvas, settings and the
// environment and then call Load(), which creates the plug-in. From there tests act through
// Action() and Window(), and read what the user was told from messages_, the message bar and the
// status bar. TearDown() takes the plug-in away and resets what outlives the fixture: the project
// and the environment variable.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the plug-in at this fixture's settings store. It is set before Load(), and a test
    // that wants another store replaces it before calling Load() too.
    setenv("QUARVIK2005_REGISTRY", sandbox_.store().c_str(), 1);
    library_.setFileName(QUARVIK_QGIS_PLUGIN);
    // A failure here skips the test body but not TearDown(), where Unload() then returns at once
    // because plugin_ is still null.
    ASSERT_TRUE(library_.load()) << library_.errorString().toStdString();
    // Whoever shows a message box: the user reads it and presses OK.
    connect_timer_.setInterval(50);
    // A box that blocks its caller runs an event loop of its own, in which this timer still fires.
    // That lets a test click a button, have the resulting box answered, and go on when the click
    // returns; without the timer such a click would wait for a user.
    QObject::connect(&connect_timer_, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        // Hidden boxes are passed over, so one that was answered but still exists is not recorded
        // twice.
        if (box != nullptr && box->isVisible()) {
          messages_.push_back(box->text().toStdString());
          box_buttons_.push_back(box->standardButtons());
          box_titles_.push_back(box->windowTitle().toStdString());
          // BlankCursor stands for "no override cursor was set", which keeps that case apart from
          // an override that really is the arrow.
          box_cursors_.push_back(QApplication::overrideCursor() != nullptr
                                     ? QApplication::overrideCursor()->shape()
                                     : Qt::BlankCursor);
          // Pressed last, after the box's properties are recorded, because the click ends the box.
          // The box must have an OK button, as button() returns null for one it lacks.
          box->button(QMessageBox::Ok)->click();
        }
      }
    });
    connect_timer_.start();
  }

  // The plug-in goes first, while the window, canvas and layers it may refer to still exist. The
  // project is one object for the whole process, so its layers would otherwise show up in the next
  // test; clearing it also deletes them.
  void TearDown() override {
    Unload();
    connect_timer_.stop();
    QgsProject::instance()->clear();
    unsetenv("QUARVIK2005_REGISTRY");
  }

  // Takes the steps QGIS takes: resolve the C entry points by name, check the type, let the
  // factory make the plug-in with the interface, then call initGui(). The casts are not checked by
  // anything, so the function types above must match the library's signatures. A failed assertion
  // returns from this helper only.
  void Load() {
    auto type = reinterpret_cast<TypeFn>(library_.resolve("type"));
    auto factory =
        reinterpret_cast<ClassFactory>(library_.resolve("classFactory"));
    ASSERT_TRUE(type && factory);
    // UI is the kind QGIS creates with an interface and asks to build its menus.
    ASSERT_EQ(type(), QgisPlugin::UI);
    plugin_ = factory(&iface_);
    ASSERT_NE(plugin_, nullptr);
    plugin_->initGui();
  }

  // Gives the plug-in back to the library that made it through the entry point "unload" instead of
  // deleting it here. Clearing plugin_ makes a second call do nothing, so a test may unload on its
  // own and TearDown() can still call this.
  void Unload() {
    if (plugin_ == nullptr) return;
    auto unload = reinterpret_cast<UnloadFn>(library_.resolve("unload"));
    unload(plugin_);
    plugin_ = nullptr;
  }

  // Searches all descendants of the main window for the exact text. It returns null when the
  // plug-in added no actions or was unloaded, which some tests check; the others trigger the
  // result directly and so need a successful Load() first.
  QAction* Action(const char* caption) {
    for (QAction* action : iface_.window().findChildren<QAction*>()) {
      if (action->text() == caption) return action;
    }
    return nullptr;
  }

  // Chooses the hotlink tool and presses so that it looks at `map_point`
  // (15 pixels right of and below the pointer's tip).
  void PressHotlinkAt(const QgsPointXY& map_point) {
    Action(kCaptions[2])->trigger();
    // Lets the layout settle after the toolbar was added. The canvas may change size with it, and
    // a pixel worked out before that would point at another place on the map.
    QApplication::processEvents();
    QgsMapCanvas* canvas = iface_.mapCanvas();
    // Pixels count rightwards and downwards, so the press goes 15 less in both directions: for a
    // map point at pixel (400, 300) the click is at (385, 285), and the tool looks at (400, 300)
    // again. The cast drops the fraction, which shifts the place by less than a pixel.
    const QgsPointXY pixel =
        canvas->getCoordinateTransform()->transform(map_point);
    // The canvas is a graphics view, whose mouse events arrive at its viewport and not at the
    // widget itself.
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(pixel.x()) - 15,
                             static_cast<int>(pixel.y()) - 15));
  }

  // The texts the message bar holds at warning level.
  std::vector<std::string> BarWarnings() {
    // Keeps the bar's own order, newest first, unlike BarTexts(); the callers expect at most one
    // warning, so the order does not matter to them.
    std::vector<std::string> texts;
    for (QgsMessageBarItem* item : iface_.message_bar().items()) {
      if (item->level() == Qgis::MessageLevel::Warning) {
        texts.push_back(item->text().toStdString());
      }
    }
    return texts;
  }

  // Finds a dialog by its title whether it is visible or hidden, so a test can ask a closed one
  // for isVisible(). The title is read as UTF-8 because one of them holds a Danish letter.
  QDialog* Window(const char* title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog != nullptr &&
          dialog->windowTitle() == QString::fromUtf8(title)) {
        return dialog;
      }
    }
    return nullptr;
  }

  // Declared first, so the installation is made before the other members and its folder is removed
  // after them.
  MorvaneSandbox sandbox_;
  QLibrary library_;
  TestInterface iface_;
  // Set by Load() and cleared by Unload(); null means there is nothing to unload.
  QgisPlugin* plugin_ = nullptr;
  QTimer connect_timer_;
  // This list and the three below grow together in the timer's handler: entry i of each describes
  // the same message box.
  std::vector<std::string> messages_;
  std::vector<QMessageBox::StandardButtons> box_buttons_;
  std::vector<std::string> box_titles_;
  std::vector<Qt::CursorShape> box_cursors_;
};

// Needs no Load(): the plug-in manager's texts come from the library's C functions without a
// plug-in object.
TEST_F(PluginTest, DescribesItselfThroughItsEntryPoints) {
  const std::vector<std::pair<const char*, const char*>> texts = {
      {"name", "Quarvik2005"}, {"category", "Plugins"}, {"version", "1.0"}};
  for (const auto& [symbol, text] : texts) {
    // These entry points return a pointer to a QString, hence the arrow in the comparison below.
    auto function = reinterpret_cast<TextFn>(library_.resolve(symbol));
    ASSERT_NE(function, nullptr) << symbol;
    EXPECT_EQ(function()->toStdString(), text) << symbol;
  }
  for (const char* symbol : {"description", "icon", "unload", "classFactory"}) {
    EXPECT_NE(library_.resolve(symbol), nullptr) << symbol;
  }
  // The plug-in manager shows a picture from a file that exists.
  auto icon = reinterpret_cast<TextFn>(library_.resolve("icon"));
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(QFileInfo(*icon()).isFile()) << icon()->toStdString();
  // A file that exists but cannot be read as a picture gives a null pixmap.
  EXPECT_FALSE(QPixmap(*icon()).isNull());
  auto description = reinterpret_cast<TextFn>(library_.resolve("description"));
  EXPECT_TRUE(description()->contains("Help > Plugins > Quarvik2005"));
}

TEST_F(PluginTest, HelpEntryOpensTheReadmesQgisSection) {
  Load();
  QAction* help = nullptr;
  for (QAction* action : iface_.plugin_help().actions()) {
    // Found by its object name, so the visible text of the entry can change without breaking the
    // test.
    if (action->objectName() == "Quarvik2005Help") help = action;
  }
  ASSERT_NE(help, nullptr);
  const QUrl url = help->data().toUrl();
  EXPECT_EQ(url.fragment(), "the-qgis-plug-in");
  // toLocalFile() leaves the fragment out, so this checks the readme file itself, while the
  // section's anchor is checked above.
  EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile())
      << url.toString().toStdString();
  Unload();
  EXPECT_TRUE(iface_.plugin_help().actions().isEmpty());
}

TEST_F(PluginTest, ToolbarAndMenuWithTheThreeItemsEnabled) {
  Load();
  // TestInterface makes no toolbar of its own, so the only one found must be the plug-in's.
  const auto bars = iface_.window().findChildren<QToolBar*>();
  ASSERT_EQ(bars.size(), 1);
  QToolBar* bar = bars.front();
  EXPECT_EQ(bar->windowTitle(), "Quarvik2005 Extension Toolbar");
  // QMainWindow saves and restores a toolbar's position by its object name, so it has to be set
  // and stay the same.
  EXPECT_EQ(bar->objectName(), "Quarvik2005 Extension Toolbar");
  ASSERT_EQ(bar->actions().size(), 3);

  QMenu* menu = nullptr;
  const auto menus = iface_.window().menuBar()->actions();
  for (int i = 0; i < menus.size(); ++i) {
    if (menus[i]->text() == "Quarvik2005") {
      menu = menus[i]->menu();
      // The plug-in's menu may not be the last one; this also keeps the index of the next line
      // within the list.
      ASSERT_LT(i + 1, menus.size());
      EXPECT_EQ(menus[i + 1]->text(), "&Help")
          << "a top-level menu before Help";
    }
  }
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "Quarvik2005 Extension Menubar");
  ASSERT_EQ(menu->actions().size(), 3);

  // In the order of kCaptions, since the loop below uses one index for both.
  const char* const names[] = {"Morvane_SelectByLine",
                               "Morvane_InsertSelection",
                               "Morvane_MorvaneHotlink"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kCaptions[i]);
    QAction* action = bar->actions()[i];
    // The same QAction object, not an equal one: enabling or checking it then shows in the toolbar
    // and the menu alike.
    EXPECT_EQ(action, menu->actions()[i]) << "one action on both";
    EXPECT_EQ(action->text(), kCaptions[i]);
    EXPECT_EQ(action->toolTip(), kCaptions[i]);
    EXPECT_EQ(action->statusTip(), kCaptions[i]);
    EXPECT_EQ(action->objectName(), names[i]);
    EXPECT_TRUE(action->isEnabled()) << "the extension's state is 1";
    EXPECT_EQ(action->isCheckable(), i == 2) << "only the tool stays down";
    // The library's 16 x 16 pictures.
    ASSERT_FALSE(action->icon().isNull());
    // Exactly one size, so no scaled or additional pictures were put into the icon.
    EXPECT_EQ(action->icon().availableSizes(), QList<QSize>{QSize(16, 16)});
  }
  // Each its own picture.
  EXPECT_NE(bar->actions()[0]->icon().pixmap(16).toImage(),
            bar->actions()[2]->icon().pixmap(16).toImage());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PluginTest, UnloadTakesToolbarMenuAndToolAway) {
  Load();
  // Puts the tool on the canvas first, so that unloading has an active tool to remove.
  Action(kCaptions[2])->trigger();
  ASSERT_NE(iface_.mapCanvas()->mapTool(), nullptr);
  Unload();
  // No events run between Unload() and this check, so a toolbar merely marked with deleteLater()
  // would still be found here.
  EXPECT_TRUE(iface_.window().findChildren<QToolBar*>().empty());
  for (QAction* action : iface_.window().menuBar()->actions()) {
    EXPECT_NE(action->text(), "Quarvik2005");
  }
  EXPECT_EQ(iface_.mapCanvas()->mapTool(), nullptr);
  EXPECT_EQ(Action(kCaptions[0]), nullptr);
}

TEST_F(PluginTest, HotlinkToolPressOnABoringHandsItOff) {
  auto* borings = new QgsVectorLayer(
      QString::fromStdString(sandbox_.samples() + "/data/borings.geojson"),
      "Borings", "ogr");
  ASSERT_TRUE(borings->isValid());
  // The project takes ownership of the layer; TearDown() deletes it by clearing the project.
  QgsProject::instance()->addMapLayer(borings);
  QgsMapCanvas* canvas = iface_.mapCanvas();
  // Canvas and layer share one coordinate system, so the boring's coordinates can be turned into
  // pixels without a transformation between systems.
  canvas->setDestinationCrs(borings->crs());
  canvas->setLayers({borings});
  // Holds the boring pressed below, at (551930, 6201927), well away from the edge.
  canvas->setExtent(QgsRectangle(550000, 6200000, 560000, 6208000));
  Load();

  QAction* hotlink = Action(kCaptions[2]);
  hotlink->trigger();
  // The toolbar took its room: the canvas has its final size.
  QApplication::processEvents();
  QgsMapTool* tool = canvas->mapTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->action(), hotlink);
  EXPECT_TRUE(hotlink->isChecked());
  // The tool's own 32 x 32 cursor, pointing with its top left pixel.
  const QCursor cursor = canvas->cursor();
  EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
  EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
  EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));

  // Boring B-101 at (551930, 6201927).
  // The tool looks 15 pixels right of and below the press, where the
  // pointer's picture points.
  const QgsPointXY boring(551930, 6201927);
  const QgsPointXY pixel = canvas->getCoordinateTransform()->transform(boring);
  const QPoint press(static_cast<int>(pixel.x()) - 15,
                     static_cast<int>(pixel.y()) - 15);
  QTest::mouseClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, press);
  EXPECT_EQ(iface_.status_bar().currentMessage(),
            "Found something in layer 'Borings'");
  // The streamed text is evaluated only when the check fails, and then the list has an entry;
  // front() is not called on an empty list.
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // The receiver is a program of its own, so the file may be finished only after the click has
  // returned. Its number is 0001 because each fixture has a new installation with no earlier
  // requests.
  const std::string sent =
      WaitForWholeFile(sandbox_.received() + "/0001-Kalvex.xml");
  EXPECT_NE(sent.find("B-101"), std::string::npos) << sent;

  // Another button is not a hotlink: the status bar is cleared only.
  QTest::mouseClick(canvas->viewport(), Qt::RightButton, Qt::NoModifier, press);
  EXPECT_EQ(iface_.status_bar().currentMessage(), "");
}

TEST_F(PluginTest, DialogCommandsOpenModelessWindowsAtTheirDesignedSize) {
  Load();
  // One row for each dialog: the command that opens it, its title and size, and one control whose
  // place stands for the layout.
  struct Case {
    const char* caption;
    const char* title;
    int width, height;
    const char* control;
    QRect geometry;
  } cases[] = {
      {kCaptions[0], "Pellaro - Section", 362, 242, "txtCom",
       QRect(80, 32, 97, 25)},
      {kCaptions[1], "Quarvik - Selection/Udvælgelse", 245, 116, "txtSelection",
       QRect(128, 40, 97, 25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Action(c.caption)->trigger();
    // Looked up right after trigger() returned, which works because the command shows the window
    // without waiting for it to close.
    QDialog* window = Window(c.title);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    // In front of QGIS's window: a tool window of it.
    EXPECT_EQ(window->parentWidget(), &iface_.window());
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_EQ(window->size(), QSize(c.width, c.height));
    QWidget* control = window->findChild<QWidget*>(c.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), c.geometry);
  }
  // Both open at once; a second click brings the open one to the front
  // with what the user typed.
  auto* company = Window("Pellaro - Section")->findChild<QLineEdit*>("txtCom");
  company->setText("Typed");
  Action(kCaptions[0])->trigger();
  EXPECT_EQ(company->text(), "Typed");
  EXPECT_TRUE(Window("Quarvik - Selection/Udvælgelse")->isVisible());

  // Cancel unloads the dialog: shown again, it starts from its initial values.
  Window("Pellaro - Section")->findChild<QPushButton*>("cmdCancel")->click();
  EXPECT_FALSE(Window("Pellaro - Section")->isVisible());
  Action(kCaptions[0])->trigger();
  EXPECT_TRUE(Window("Pellaro - Section")->isVisible());
  // The same field as before, now reset: a second click on the command keeps the text, closing
  // with Cancel does not.
  EXPECT_NE(company->text(), "Typed");
}

TEST_F(PluginTest, UnregisteredLibraryLeavesQgisAloneAndSaysWhy) {
  TempDir empty;
  // A store with the file's header and no keys, so the library's registration cannot be found.
  const std::string store = empty.WriteFile(
      "registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n");
  // Replaces the store from SetUp(), and must come before Load(), which is where the missing
  // registration is noticed.
  setenv("QUARVIK2005_REGISTRY", store.c_str(), 1);
  std::vector<std::string> logged;
  // Connected before Load() because the message is logged during it. The signal is overloaded, so
  // qOverload names the variant with three arguments.
  QObject::connect(
      QgsApplication::messageLog(),
      qOverload<const QString&, const QString&, Qgis::MessageLevel>(
          &QgsMessageLog::messageReceived),
      [&](const QString& message, const QString& tag, Qgis::MessageLevel) {
        if (tag == "Quarvik2005") logged.push_back(message.toStdString());
      });
  Load();
  EXPECT_TRUE(iface_.window().findChildren<QToolBar*>().empty());
  EXPECT_EQ(Action(kCaptions[0]), nullptr);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0],
            "Quarvik2005ArcGIS.clsMorvaneExt is not registered in "
            "the settings store " +
                store +
                ". Register the component library first "
                "(quarvik2005 register).");
  EXPECT_TRUE(messages_.empty()) << "no message box at QGIS's start";
  // The lambda writes to a local vector while the message log lives on after the test, so the
  // connection has to go before the vector does. Null arguments drop all connections made from the
  // log.
  QObject::disconnect(QgsApplication::messageLog(), nullptr, nullptr, nullptr);
}

TEST_F(PluginTest, MessageBoxesHaveAnOkButtonAndTheBusyPointerIsQtsOverride) {
  Load();
  Action(kCaptions[0])->trigger();
  QDialog* window = Window("Pellaro - Section");
  ASSERT_NE(window, nullptr);
  // An empty distance makes OK answer with a message box.
  window->findChild<QLineEdit*>("txtDist")->clear();
  window->findChild<QPushButton*>("cmdOk")->click();
  // Can be checked straight after the click: the box ran its event loop within it, where the
  // fixture's timer recorded the text and pressed OK.
  ASSERT_EQ(messages_, std::vector<std::string>{"Please enter a distance"});
  EXPECT_EQ(box_buttons_[0], QMessageBox::Ok);
  EXPECT_EQ(box_titles_[0], "");
  // The action was busy (the wait cursor below), the box shows the arrow.
  EXPECT_EQ(box_cursors_[0], Qt::ArrowCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr)
      << "the busy pointer ends with the action";
  EXPECT_FALSE(window->isVisible()) << "the dialog closes after the message";
}

// A project shown in Web Mercator under a web base map: with the working
// system set to EPSG:25832 the section hands Morvane 25832 coordinates and
// selects by real metres, without a warning; without it, in the project's
// system, the message bar says what the document will carry.
TEST_F(PluginTest, WorkingSystemSettingHandsOffItsCoordinatesFromA3857Project) {
  const QgsCoordinateReferenceSystem mercator(QStringLiteral("EPSG:3857"));
  const QgsCoordinateReferenceSystem utm(QStringLiteral("EPSG:25832"));
  auto* borings = new QgsVectorLayer(
      QString::fromStdString(sandbox_.samples() + "/data/borings.geojson"),
      "Borings", "ogr");
  ASSERT_TRUE(borings->isValid());
  // The coordinates written out in this test are in EPSG:25832, so the sample data must be too.
  ASSERT_EQ(borings->crs(), utm);
  // The user's line, a selected feature of the active line layer, drawn in
  // the project's system.
  auto* lines = new QgsVectorLayer(QStringLiteral("LineString?crs=EPSG:3857"),
                                   "Lines", QStringLiteral("memory"));
  QgsGeometry line = QgsGeometry::fromWkt(
      QStringLiteral("LINESTRING (551830 6201950, 553180 6202992)"));
  const QgsCoordinateTransform to_mercator(
      utm, mercator, QgsProject::instance()->transformContext());
  // Transforms the line in place; from here on it holds Web Mercator coordinates, for the feature
  // as well as the canvas extent.
  ASSERT_EQ(line.transform(to_mercator),
            Qgis::GeometryOperationResult::Success);
  QgsFeature feature(lines->fields());
  feature.setGeometry(line);
  // Added through the data provider, which needs no edit session on the layer.
  ASSERT_TRUE(lines->dataProvider()->addFeature(feature));
  lines->selectAll();
  QgsProject::instance()->addMapLayers({borings, lines});
  QgsProject::instance()->setCrs(mercator);
  QgsMapCanvas* canvas = iface_.mapCanvas();
  canvas->setDestinationCrs(mercator);
  canvas->setLayers({borings, lines});
  canvas->setExtent(line.boundingBox());
  iface_.SetActiveLayer(lines);

  // The borings within 100 m of the line, measured in 25832.
  const QgsGeometry area =
      QgsGeometry::fromWkt(
          QStringLiteral("LINESTRING (551830 6201950, 553180 6202992)"))
          .buffer(100, 30);
  // Worked out independently of the plug-in, as the expected selection. The buffer is 100 m wide
  // and its round parts are drawn with 30 segments to a quarter circle.
  QgsFeatureIds near_the_line;
  QgsFeatureIterator all = borings->getFeatures();
  for (QgsFeature boring; all.nextFeature(boring);) {
    if (area.contains(boring.geometry())) near_the_line.insert(boring.id());
  }
  // Guards the comparison below, which two empty sets would pass.
  ASSERT_FALSE(near_the_line.isEmpty());

  // Fills in the section dialog, presses OK and returns the document the receiver stored. `number`
  // is the request's place in the sequence, so the calls must count 1, 2. It returns an empty text
  // when the window or the layer's entry is absent, which the callers' searches for coordinates
  // then report.
  const auto section = [&](int number) {
    Action(kCaptions[0])->trigger();
    QDialog* window = Window("Pellaro - Section");
    if (window == nullptr) return std::string();
    window->findChild<QLineEdit*>("txtCom")->setText("K");
    window->findChild<QLineEdit*>("txtJob")->setText("J");
    window->findChild<QLineEdit*>("txtSect")->setText("S");
    window->findChild<QLineEdit*>("txtDist")->setText("100");
    auto* list = window->findChild<QListWidget*>("lstLayer");
    const auto entries = list->findItems("Borings", Qt::MatchExactly);
    if (entries.isEmpty()) return std::string();
    list->setCurrentItem(entries.front());
    window->findChild<QPushButton*>("cmdOk")->click();
    char name[32];
    // Number 1 gives "/0001-F6.xml".
    std::snprintf(name, sizeof name, "/%04d-F6.xml", number);
    return WaitForWholeFile(sandbox_.received() + name);
  };

  QgsSettings().setValue(QStringLiteral("Quarvik2005/workingCrs"),
                         QStringLiteral("EPSG:25832"), QgsSettings::Plugins);
  Load();
  const std::string in_utm = section(1);
  // The line went from 25832 to Web Mercator for the project and must come back as the whole
  // metres it started from.
  EXPECT_NE(in_utm.find(R"(dist="100" x1="551830" y1="6201950" x2="553180" )"
                        R"(y2="6202992" rcode="2")"),
            std::string::npos)
      << in_utm;
  EXPECT_EQ(borings->selectedFeatureIds(), near_the_line);
  EXPECT_TRUE(iface_.BarTexts().empty()) << iface_.BarTexts().front();
  EXPECT_TRUE(messages_.empty()) << messages_.front();

  // The project's own system: Web Mercator's units, and a warning.
  QgsSettings().remove(QStringLiteral("Quarvik2005/workingCrs"),
                       QgsSettings::Plugins);
  // Otherwise the borings selected by the first section could be counted as the second one's.
  borings->removeSelection();
  const std::string in_mercator = section(2);
  EXPECT_EQ(in_mercator.find(R"(x1="551830")"), std::string::npos);
  // Near 9.8 degrees east, Web Mercator's x is a little over a million, so its first digit is 1.
  EXPECT_NE(in_mercator.find(R"( x1="1)"), std::string::npos) << in_mercator;
  const std::vector<std::string> bar = iface_.BarTexts();
  ASSERT_EQ(bar.size(), 1u);
  // The text ends within the number, so only its first digits are compared. Web Mercator stretches
  // lengths by about 1 / cos(latitude): near 56 degrees north that is about 1.79, and 100 units
  // are 100 / 1.79, or some 56 m.
  EXPECT_NE(bar[0].find("the section is made in EPSG:3857 (WGS 84 / "
                        "Pseudo-Mercator), whose scale factor at the line's "
                        "centre is 1.7"),
            std::string::npos)
      << bar[0];
  // 100 Web Mercator units are some 56 m here: fewer borings.
  EXPECT_EQ(near_the_line.size(), 2);
  EXPECT_EQ(borings->selectedFeatureCount(), 1);
}

// The table of warnings users meet, through the plug-in: each case's one
// warning in the message bar at warning level and in the plug-in's log tab,
// its message box as on the command line.
class UserWarningsPlugin
    : public PluginTest,
      public ::testing::WithParamInterface<UserWarningCase> {};

// Runs one row of the table: writes its data, takes away what the row says is lacking, loads the
// plug-in under the row's locale, carries out the action through the real dialogs or canvas, and
// compares the log, the message bar and the boxes with the row's texts.
TEST_P(UserWarningsPlugin, WarnsInTheMessageBarAndTheLog) {
  const UserWarningCase& c = GetParam();
  TempDir data;
  // For lacking data the path is named but no file is written, which makes the layer below
  // invalid.
  const std::string source =
      c.lack == Lack::kData
          ? data.Sub("data/borings.geojson")
          : data.WriteFile("data/borings.geojson", WarnedBorings(c));
  if (*c.parameters != '\0') data.WriteFile("data/Borings.lqp", c.parameters);
  const std::string& root = sandbox_.install_root();
  // The installation was complete when it was registered; only now is one part taken away, before
  // the plug-in is loaded.
  switch (c.lack) {
    case Lack::kActivator:
      std::filesystem::remove(root + "/bin/Tondrake.Exe");
      break;
    case Lack::kWorkFolder:
      std::filesystem::remove_all(root + "/Work");
      break;
    case Lack::kPathInTheStore: {
      // Read in full before the stream on the next line opens the same file, since opening it for
      // writing empties it. That stream is a temporary and closes at the end of its statement, so
      // the plug-in finds the whole text.
      const std::string store = TempDir::ReadFile(sandbox_.store());
      std::ofstream(sandbox_.store(), std::ios::binary) << WithoutPath(store);
      break;
    }
    case Lack::kNothing:
    case Lack::kData:
      break;
  }
  auto* borings = new QgsVectorLayer(QString::fromStdString(source),
                                     QString::fromUtf8(c.layer), "ogr");
  ASSERT_EQ(borings->isValid(), c.lack != Lack::kData);
  QgsProject::instance()->addMapLayer(borings);
  // An invalid layer has no features to select.
  if (borings->isValid()) {
    QgsFeatureIds selected;
    for (const int id : c.selected) selected.insert(id);
    borings->selectByIds(selected);
  }
  QgsMapCanvas* canvas = iface_.mapCanvas();
  canvas->setDestinationCrs(
      QgsCoordinateReferenceSystem(QStringLiteral("EPSG:25832")));
  canvas->setLayers({borings});
  canvas->setExtent(QgsRectangle(kWarnedExtent[0], kWarnedExtent[1],
                                 kWarnedExtent[2], kWarnedExtent[3]));
  // The regional settings the plug-in starts with.
  setenv("LC_ALL", c.locale, 1);
  std::vector<std::string> logged;
  QObject::connect(
      QgsApplication::messageLog(),
      qOverload<const QString&, const QString&, Qgis::MessageLevel>(
          &QgsMessageLog::messageReceived),
      [&](const QString& message, const QString& tag,
          Qgis::MessageLevel level) {
        // Only the plug-in's own tab at warning level counts; information it logs does not.
        if (tag == "Quarvik2005" && level == Qgis::MessageLevel::Warning) {
          logged.push_back(message.toStdString());
        }
      });
  Load();
  // The locale is for the loading alone; left set, it would reach the cases that follow in this
  // process.
  unsetenv("LC_ALL");

  switch (c.action) {
    case WarnedAction::kHotlink:
      PressHotlinkAt(QgsPointXY(kWarnedPoints[0][0], kWarnedPoints[0][1]));
      break;
    case WarnedAction::kSelection: {
      Action(kCaptions[1])->trigger();
      QDialog* window = Window("Quarvik - Selection/Udvælgelse");
      ASSERT_NE(window, nullptr);
      window->findChild<QLineEdit*>("txtSelection")->setText(c.typed);
      window->findChild<QPushButton*>("cmdSave")->click();
      break;
    }
    case WarnedAction::kSection: {
      Action(kCaptions[0])->trigger();
      QDialog* window = Window("Pellaro - Section");
      ASSERT_NE(window, nullptr);
      window->findChild<QLineEdit*>("txtDist")->setText(c.typed);
      auto* list = window->findChild<QListWidget*>("lstLayer");
      const auto found = list->findItems("Borings", Qt::MatchExactly);
      // Exactly one entry must match, which also makes front() valid below.
      ASSERT_EQ(found.size(), 1);
      list->setCurrentItem(found.front());
      window->findChild<QPushButton*>("cmdOk")->click();
      break;
    }
  }
  QObject::disconnect(QgsApplication::messageLog(), nullptr, nullptr, nullptr);

  // Holds the folders and the store of this run, from which the table's texts get their actual
  // paths.
  const WarnedPlaces places{data.Sub("data"), root, sandbox_.store()};
  const std::string expected = ExpectedWarning(c, places);
  std::vector<std::string> in_bar = BarWarnings();
  // The log and the message bar must tell the same: nothing when no warning is expected, otherwise
  // exactly one that matches.
  for (const std::vector<std::string>* shown : {&logged, &in_bar}) {
    if (expected.empty()) {
      EXPECT_TRUE(shown->empty()) << ::testing::PrintToString(*shown);
    } else {
      ASSERT_EQ(shown->size(), 1u) << ::testing::PrintToString(*shown);
      EXPECT_TRUE(SameWarning(expected, shown->front()))
          << shown->front() << "\nexpected: " << expected;
    }
  }
  // The plug-in shows the library's message as it is.
  const std::vector<std::string> boxes =
      *c.message == '\0' ? std::vector<std::string>{}
                         : std::vector<std::string>{Placed(c.message, places)};
  EXPECT_EQ(messages_, boxes);
}

// QGIS names a layer of a GeoPackage that holds several after the file and
// the table, "site \u2014 borings": the press that finds nothing says which
// name its parameter file was looked for by, and that the table's is not.
TEST_F(PluginTest, AGeoPackageLayerSaysWhichNameItsFileIsLookedForBy) {
  TempDir data;
  const std::string site = data.Sub("site.gpkg");
  {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    ASSERT_NE(driver, nullptr);
    // The pointer closes the dataset at the end of this block, so the GeoPackage is completely
    // written before QGIS opens it.
    GDALDatasetUniquePtr dataset(
        driver->Create(site.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(dataset);
    OGRSpatialReference utm;
    utm.importFromEPSG(25832);
    // Two tables, so that the file holds several layers, each with one boring at the point pressed
    // later.
    for (const char* table : {"borings", "locations"}) {
      OGRLayer* layer = dataset->CreateLayer(table, &utm, wkbPoint, nullptr);
      ASSERT_NE(layer, nullptr);
      OGRFieldDefn bor("bor", OFTString);
      ASSERT_EQ(layer->CreateField(&bor), OGRERR_NONE);
      OGRFeature feature(layer->GetLayerDefn());
      feature.SetField("bor", "B-1");
      OGRPoint point(kWarnedPoints[0][0], kWarnedPoints[0][1]);
      // SetGeometry() copies the point, so the local one may end with the loop's turn.
      feature.SetGeometry(&point);
      ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
  }
  // The file a user names after the table.
  data.WriteFile("borings.lqp",
                 "SQLDetail=\"bor='&BOR'\"\r\nFormPage=\"12\"\r\n"
                 "FormRelation=\"130\"\r\n");
  auto* borings =
      new QgsVectorLayer(QString::fromStdString(site) + "|layername=borings",
                         QString::fromUtf8("site \u2014 borings"), "ogr");
  ASSERT_TRUE(borings->isValid());
  QgsProject::instance()->addMapLayer(borings);
  QgsMapCanvas* canvas = iface_.mapCanvas();
  canvas->setDestinationCrs(borings->crs());
  canvas->setLayers({borings});
  canvas->setExtent(QgsRectangle(kWarnedExtent[0], kWarnedExtent[1],
                                 kWarnedExtent[2], kWarnedExtent[3]));
  Load();

  PressHotlinkAt(QgsPointXY(kWarnedPoints[0][0], kWarnedPoints[0][1]));

  // The whole text is compared: it must give the full path tried, the name it came from, and the
  // table's file name that is not read.
  EXPECT_EQ(BarWarnings(),
            std::vector<std::string>{
                "layer 'site \u2014 borings' has no parameter file, so the "
                "hotlink passes it by: " +
                data.path().string() +
                "/site \u2014 borings.lqp (the name tried is the layer's as "
                "the map shows it, in any letter case: 'site \u2014 "
                "borings.lqp'; a file named after its table, 'borings.lqp', "
                "is not read)"});
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // The missing parameter file makes the press find nothing although a boring lies at that point.
  EXPECT_EQ(iface_.status_bar().currentMessage(), "Nothing found.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserWarningsPlugin, ::testing::ValuesIn(UserWarningCases()),
    [](const ::testing::TestParamInfo<UserWarningCase>& info) {
      // The case's own name becomes part of the test's name, so names in the table must be unique
      // and made of characters GoogleTest accepts.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace quarvik::testing

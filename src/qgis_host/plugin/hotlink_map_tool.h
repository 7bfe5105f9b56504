// SPDX-License-Identifier: GPL-2.0-or-later
// The library's tool on the QGIS map canvas: presses, moves, releases and
// double clicks in device pixels of the canvas, with the button and the
// shift state coded as the tool expects (buttons: 1 left, 2 right,
// 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt), and keys as virtual-key
// codes.
#ifndef QUARVIK_QGIS_HOST_PLUGIN_HOTLINK_MAP_TOOL_H_
#define QUARVIK_QGIS_HOST_PLUGIN_HOTLINK_MAP_TOOL_H_

#include <qgsmaptool.h>

#include <functional>
#include <string>

#include "host/component.h"
#include "library/interfaces.h"
#include "press_hooks.h"

namespace quarvik::qgis_plugin {

int32_t ButtonCode(Qt::MouseButton button);
int32_t ShiftCode(Qt::KeyboardModifiers modifiers);
// The virtual-key code the tool knows for a Qt key; 0 for a key it has none
// for.
int32_t KeyCode(int qt_key);

class HotlinkMapTool : public QgsMapTool {
  Q_OBJECT

 public:
  // `report(member, error)` tells the user of a member that failed;
  // `press` runs around every press of the left button.
  HotlinkMapTool(
      QgsMapCanvas* canvas, host::ComPtr<library::ITool> tool,
      std::function<void(const std::string&, const std::exception&)> report,
      PressHooks press);

  void canvasPressEvent(QgsMapMouseEvent* event) override;
  void canvasMoveEvent(QgsMapMouseEvent* event) override;
  void canvasReleaseEvent(QgsMapMouseEvent* event) override;
  void canvasDoubleClickEvent(QgsMapMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void deactivate() override;

 private:
  // Runs `call`, reporting a failure; true when it failed.
  template <class Call>
  bool Run(const char* member, Call call);

  host::ComPtr<library::ITool> tool_;
  std::function<void(const std::string&, const std::exception&)> report_;
  PressHooks press_;
};

}  // namespace quarvik::qgis_plugin

#endif  // QUARVIK_QGIS_HOST_PLUGIN_HOTLINK_MAP_TOOL_H_

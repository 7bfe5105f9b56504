// SPDX-License-Identifier: GPL-2.0-or-later
#include "hotlink_map_tool.h"

#include <qgsmapmouseevent.h>

#include <QKeyEvent>

namespace quarvik::qgis_plugin {

// Passes the canvas's mouse and key events to a tool object, recoding buttons, modifiers and keys
// into the numbers its methods take. Each call goes through Run, which hands an exception to
// report_ so that it does not travel into Qt's event loop. A left press is also framed by the
// press_ hooks, which learn whether it failed. Key events are passed on to the tool and still left
// unaccepted for QGIS.
int32_t ButtonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 1;
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 4;
    default:
      return 0;
  }
}

// The bits add up: Shift with Alt gives 1 | 4 = 5. Other modifiers, such as Meta, leave no trace.
int32_t ShiftCode(Qt::KeyboardModifiers modifiers) {
  int32_t code = 0;
  if (modifiers & Qt::ShiftModifier) code |= 1;
  if (modifiers & Qt::ControlModifier) code |= 2;
  if (modifiers & Qt::AltModifier) code |= 4;
  return code;
}

// Gives Windows virtual-key codes. Zero means that a key has no counterpart here, and the key
// handlers then skip the tool.
int32_t KeyCode(int qt_key) {
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) ||
      (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) || qt_key == Qt::Key_Space) {
    return qt_key;  // the same codes
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) {
    // Qt numbers its function keys in a row, as the target codes are: F5 gives 0x70 + 4 = 0x74.
    return 0x70 + (qt_key - Qt::Key_F1);
  }
  switch (qt_key) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    default:
      return 0;
  }
}

HotlinkMapTool::HotlinkMapTool(
    QgsMapCanvas* canvas, host::ComPtr<library::ITool> tool,
    std::function<void(const std::string&, const std::exception&)> report,
    PressHooks press)
    : QgsMapTool(canvas),
      tool_(std::move(tool)),
      report_(std::move(report)),
      press_(std::move(press)) {}

// True means failure, the value the `after` hook expects. Only exceptions derived from
// std::exception are caught; `member` names the failed call in the report.
template <class Call>
bool HotlinkMapTool::Run(const char* member, Call call) {
  try {
    call();
    return false;
  } catch (const std::exception& error) {
    report_(std::string("Quarvik2005ArcGIS.clsExtMorvaneHotlink: ") + member,
            error);
    return true;
  }
}

void HotlinkMapTool::canvasPressEvent(QgsMapMouseEvent* event) {
  // Canvas pixels, not map coordinates; the tool gets them as they are.
  const QPoint at = event->pos();
  const int32_t button = ButtonCode(event->button());
  const int32_t shift = ShiftCode(event->modifiers());
  // Only the left button acts.
  const bool acts = event->button() == Qt::LeftButton;
  if (acts && press_.before) press_.before();
  const bool failed = Run("OnMouseDown", [&] {
    tool_->OnMouseDown(button, shift, at.x(), at.y());
  });
  // Run has already caught and reported a failure, so the hook that closes the press still runs.
  if (acts && press_.after) press_.after(failed);
}

void HotlinkMapTool::canvasMoveEvent(QgsMapMouseEvent* event) {
  const QPoint at = event->pos();
  // Several buttons can be held during a move, so this is a mask, unlike the single button of a
  // press: left and middle together give 1 | 4 = 5, none gives 0.
  int32_t buttons = 0;
  for (Qt::MouseButton button :
       {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    if (event->buttons() & button) buttons |= ButtonCode(button);
  }
  const int32_t shift = ShiftCode(event->modifiers());
  Run("OnMouseMove",
      [&] { tool_->OnMouseMove(buttons, shift, at.x(), at.y()); });
}

void HotlinkMapTool::canvasReleaseEvent(QgsMapMouseEvent* event) {
  const QPoint at = event->pos();
  const int32_t button = ButtonCode(event->button());
  const int32_t shift = ShiftCode(event->modifiers());
  Run("OnMouseUp", [&] { tool_->OnMouseUp(button, shift, at.x(), at.y()); });
}

void HotlinkMapTool::canvasDoubleClickEvent(QgsMapMouseEvent* /*event*/) {
  Run("OnDblClick", [&] { tool_->OnDblClick(); });
}

void HotlinkMapTool::keyPressEvent(QKeyEvent* event) {
  const int32_t key = KeyCode(event->key());
  const int32_t shift = ShiftCode(event->modifiers());
  if (key != 0) Run("OnKeyDown", [&] { tool_->OnKeyDown(key, shift); });
  // The tool does nothing with keys: QGIS keeps its own (Escape, arrows).
  event->ignore();
}

void HotlinkMapTool::keyReleaseEvent(QKeyEvent* event) {
  const int32_t key = KeyCode(event->key());
  const int32_t shift = ShiftCode(event->modifiers());
  if (key != 0) Run("OnKeyUp", [&] { tool_->OnKeyUp(key, shift); });
  // Left unaccepted like the key press, so QGIS sees both halves of a keystroke.
  event->ignore();
}

void HotlinkMapTool::deactivate() {
  // The tool always lets the host deactivate it; asked all the same.
  Run("Deactivate", [&] { tool_->Deactivate(); });
  // Run keeps a failing tool from stopping this call, which QGIS needs to finish switching map
  // tools.
  QgsMapTool::deactivate();
}

}  // namespace quarvik::qgis_plugin

// SPDX-License-Identifier: GPL-2.0-or-later
#include "hotlink_map_tool.h"

#include <qgsmapmouseevent.h>

namespace quarvik::qgis_plugin {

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

int32_t ShiftCode(Qt::KeyboardModifiers modifiers) {
  int32_t code = 0;
  if (modifiers & Qt::ShiftModifier) code |= 1;
  if (modifiers & Qt::ControlModifier) code |= 2;
  if (modifiers & Qt::AltModifier) code |= 4;
  return code;
}

HotlinkMapTool::HotlinkMapTool(
    QgsMapCanvas* canvas, host::ComPtr<library::ITool> tool,
    std::function<void(const std::string&, const std::exception&)> report)
    : QgsMapTool(canvas), tool_(std::move(tool)), report_(std::move(report)) {}

template <class Call>
void HotlinkMapTool::Run(const char* member, Call call) {
  try {
    call();
  } catch (const std::exception& error) {
    report_(std::string("Quarvik2005ArcGIS.clsExtMorvaneHotlink: ") + member,
            error);
  }
}

void HotlinkMapTool::canvasPressEvent(QgsMapMouseEvent* event) {
  const QPoint at = event->pos();
  const int32_t button = ButtonCode(event->button());
  const int32_t shift = ShiftCode(event->modifiers());
  Run("OnMouseDown",
      [&] { tool_->OnMouseDown(button, shift, at.x(), at.y()); });
}

void HotlinkMapTool::canvasMoveEvent(QgsMapMouseEvent* event) {
  const QPoint at = event->pos();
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

void HotlinkMapTool::deactivate() {
  // The tool always lets the host deactivate it; asked all the same.
  Run("Deactivate", [&] { tool_->Deactivate(); });
  QgsMapTool::deactivate();
}

}  // namespace quarvik::qgis_plugin

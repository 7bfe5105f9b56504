// SPDX-License-Identifier: GPL-2.0-or-later
// The library's pictures as Qt shows them: a command's Bitmap handle as an
// icon, the tool's Cursor handle as a cursor with its hot spot.
#ifndef QUARVIK_QGIS_HOST_PLUGIN_PICTURES_H_
#define QUARVIK_QGIS_HOST_PLUGIN_PICTURES_H_

#include <QCursor>
#include <QIcon>
#include <cstdint>
#include <optional>

namespace quarvik::client {
class ComponentLibrary;
}  // namespace quarvik::client

namespace quarvik::qgis_plugin {

using client::ComponentLibrary;

// The icon of a Bitmap handle; an empty icon when the library has no
// picture for it.
QIcon IconOf(const ComponentLibrary& library, int32_t handle);
// The cursor of a Cursor handle with the hot spot the picture names;
// nullopt when the library has no picture for it.
std::optional<QCursor> CursorOf(const ComponentLibrary& library,
                                int32_t handle);

}  // namespace quarvik::qgis_plugin

#endif  // QUARVIK_QGIS_HOST_PLUGIN_PICTURES_H_

// SPDX-License-Identifier: GPL-2.0-or-later
#include "pictures.h"

#include "component_library.h"

namespace quarvik::qgis_plugin {

// The library does not hand out its pictures' bytes yet: the items show
// their captions.
QIcon IconOf(const ComponentLibrary& /*library*/, int32_t /*handle*/) {
  return {};
}

std::optional<QCursor> CursorOf(const ComponentLibrary& /*library*/,
                                int32_t /*handle*/) {
  return std::nullopt;
}

}  // namespace quarvik::qgis_plugin

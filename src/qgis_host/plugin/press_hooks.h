// SPDX-License-Identifier: GPL-2.0-or-later
// What the plug-in does around a press that may hand off (the hotlink
// tool's press on the map, a dialog's default button): before it, what
// the user should know first (a map none of whose layers opens); after
// it, what it did not find (the installation's missing part).
#ifndef QUARVIK_QGIS_HOST_PLUGIN_PRESS_HOOKS_H_
#define QUARVIK_QGIS_HOST_PLUGIN_PRESS_HOOKS_H_

#include <functional>

namespace quarvik::qgis_plugin {

struct PressHooks {
  std::function<void()> before;
  std::function<void(bool failed)> after;
};

}  // namespace quarvik::qgis_plugin

#endif  // QUARVIK_QGIS_HOST_PLUGIN_PRESS_HOOKS_H_

// SPDX-License-Identifier: GPL-2.0-or-later
// The platform the plug-in gives the component library: the POSIX platform
// on the settings store at its usual place ($QUARVIK2005_REGISTRY, else
// $XDG_CONFIG_HOME/quarvik2005/registry.reg, else ~/.config/...), the
// user's regional formats, message boxes as Qt message boxes with an OK
// button only, the busy pointer as Qt's override cursor, and warnings
// where the plug-in shows them (the message bar and its log tab).
#ifndef QUARVIK_QGIS_HOST_PLUGIN_PLUGIN_PLATFORM_H_
#define QUARVIK_QGIS_HOST_PLUGIN_PLUGIN_PLATFORM_H_

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace quarvik::qgis_plugin {

struct PluginPlatform {
  std::unique_ptr<platform::Env> env;
  std::string store_path;
};

// Message boxes are shown over `parent` (may be null); warnings go to
// `warning`. Raises platform::RuntimeError when the store file exists but
// cannot be read.
PluginPlatform NewPluginPlatform(QWidget* parent,
                                 std::function<void(std::string_view)> warning);

}  // namespace quarvik::qgis_plugin

#endif  // QUARVIK_QGIS_HOST_PLUGIN_PLUGIN_PLATFORM_H_

// SPDX-License-Identifier: GPL-2.0-or-later
// The C entry points QGIS resolves in a C++ plug-in: what the plug-in is,
// its factory and its unloading.
#include <qgis.h>
#include <qgisplugin.h>

#include <QString>

#include "install_paths.h"
#include "quarvik_plugin.h"

using quarvik::qgis_plugin::QuarvikPlugin;

namespace {
const QString kName = QString::fromUtf8(quarvik::qgis_plugin::kPluginName);
const QString kDescription =
    QString::fromUtf8(quarvik::qgis_plugin::kPluginDescription);
const QString kCategory =
    QString::fromUtf8(quarvik::qgis_plugin::kPluginCategory);
const QString kVersion =
    QString::fromUtf8(quarvik::qgis_plugin::kPluginVersion);

}  // namespace

QGISEXTERN QgisPlugin* classFactory(QgisInterface* iface) {
  return new QuarvikPlugin(iface);
}
QGISEXTERN const QString* name() { return &kName; }
QGISEXTERN const QString* description() { return &kDescription; }
QGISEXTERN const QString* category() { return &kCategory; }
QGISEXTERN const QString* version() { return &kVersion; }
QGISEXTERN const QString* icon() {
  static const QString path = quarvik::qgis_plugin::IconFile();
  return &path;
}
QGISEXTERN int type() { return QgisPlugin::UI; }
QGISEXTERN void unload(QgisPlugin* plugin) { delete plugin; }

// SPDX-License-Identifier: GPL-2.0-or-later
// Files the plug-in ships beside itself: found from where the plug-in was
// loaded (PREFIX/lib/qgis/plugins/ as installed), else in the source tree it
// was built from.
#ifndef QUARVIK_QGIS_HOST_PLUGIN_INSTALL_PATHS_H_
#define QUARVIK_QGIS_HOST_PLUGIN_INSTALL_PATHS_H_

#include <QString>

namespace quarvik::qgis_plugin {

// PREFIX/`installed` (e.g. "share/quarvik2005/quarvik2005.svg") when that
// file exists, else `built`.
QString InstalledFile(const QString& installed, const QString& built);

// The plug-in's icon and its README.
QString IconFile();
QString ReadmeFile();

}  // namespace quarvik::qgis_plugin

#endif  // QUARVIK_QGIS_HOST_PLUGIN_INSTALL_PATHS_H_

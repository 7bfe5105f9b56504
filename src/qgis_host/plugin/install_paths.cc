// SPDX-License-Identifier: GPL-2.0-or-later
#include "install_paths.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

namespace quarvik::qgis_plugin {

// The address of this very function lies inside the loaded plug-in, so dladdr reports the path of
// the shared object it came from, and the prefix follows from that path.
QString InstalledFile(const QString& installed, const QString& built) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&InstalledFile), &info) != 0 &&
      info.dli_fname != nullptr) {
    // PREFIX/lib/qgis/plugins/libquarvik2005qgis.so
    QDir prefix = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).dir();
    // Each ".." drops one of plugins, qgis and lib. When cd fails or the file is missing, control
    // falls through to `built`, which is returned without a check that it exists.
    if (prefix.cd(QStringLiteral("../../.."))) {
      const QString path = prefix.absoluteFilePath(installed);
      if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
    }
  }
  return built;
}

QString IconFile() {
  return InstalledFile(QStringLiteral("share/quarvik2005/quarvik2005.svg"),
                       QStringLiteral(QUARVIK_PLUGIN_SOURCE_ICON));
}

QString ReadmeFile() {
  return InstalledFile(QStringLiteral("share/doc/quarvik2005/README.md"),
                       QStringLiteral(QUARVIK_SOURCE_README));
}

}  // namespace quarvik::qgis_plugin

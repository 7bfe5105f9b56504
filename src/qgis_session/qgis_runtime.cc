// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_session/qgis_runtime.h"

#include <qgis.h>
#include <qgsapplication.h>
#include <qgsproject.h>
#include <qgssettings.h>
#include <stdlib.h>

#include <QSettings>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quarvik::qgis_session {
namespace {

// Qt's and QGIS's debug and warning lines (fonts, the runtime folder,
// providers) are not the program's output: standard error carries only its
// own warnings.
void DropMessage(QtMsgType /*type*/, const QMessageLogContext& /*context*/,
                 const QString& /*message*/) {}

std::string MakeTemporaryFolder() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "quarvik2005-qgis-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("QGIS cannot start: no temporary folder in " +
                             base.string() + ": " + std::strerror(errno));
  }
  return pattern;
}

}  // namespace

QgisRuntime::QgisRuntime() : folder_(MakeTemporaryFolder()) {
  const std::filesystem::path folder(folder_);
  std::error_code error;
  std::filesystem::create_directories(folder / "profiles", error);
  std::filesystem::create_directories(folder / "settings", error);
  if (error) {
    std::filesystem::remove_all(folder, error);
    throw std::runtime_error(
        "QGIS cannot start: its profile folder cannot "
        "be made in " +
        folder_);
  }
  qInstallMessageHandler(DropMessage);
  // Every settings file Qt would open (the user's and the system's) is in
  // the temporary folder, before QGIS reads any.
  const QString settings =
      QString::fromStdString((folder / "settings").string());
  for (const QSettings::Format format :
       {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, settings);
    QSettings::setPath(format, QSettings::SystemScope, settings);
  }
  // The offscreen platform is asked for by argument: the process's
  // environment, which the started activator inherits, stays as it was.
  arguments_ = {"quarvik2005", "-platform", "offscreen"};
  for (std::string& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  argc_ = static_cast<int>(arguments_.size());
  // Without a runtime folder Qt makes one in the temporary folder and
  // leaves it there; while QGIS starts it has one in ours.
  bool runtime_set = false;
  if (::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::filesystem::path runtime = folder / "runtime";
    std::filesystem::create_directories(runtime, error);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                 error);
    runtime_set = ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) == 0;
  }
  application_ = std::make_unique<QgsApplication>(
      argc_, argv_.data(), false,
      QString::fromStdString((folder / "profiles").string()));
  QgsApplication::setPrefixPath(QStringLiteral("/usr"), true);
  // QGIS's network cache would go to the user's cache folder.
  QgsSettings().setValue(QStringLiteral("cache/directory"),
                         QString::fromStdString((folder / "cache").string()));
  QgsApplication::initQgis();
  if (runtime_set) ::unsetenv("XDG_RUNTIME_DIR");
}

QgisRuntime::~QgisRuntime() {
  // Layers go before QGIS's providers do.
  QgsProject::instance()->clear();
  QgsApplication::exitQgis();
  application_.reset();
  qInstallMessageHandler(nullptr);
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::string QgisRuntime::Version() { return Qgis::version().toStdString(); }

}  // namespace quarvik::qgis_session

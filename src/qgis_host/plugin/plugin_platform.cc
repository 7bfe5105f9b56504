// SPDX-License-Identifier: GPL-2.0-or-later
#include "plugin_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>
#include <utility>

#include "client/work_file_check.h"
#include "platform/diagnostics.h"
#include "platform/posix/posix_env.h"

namespace quarvik::qgis_plugin {

void PluginEnv::StartProcess(std::string_view program,
                             std::string_view argument) {
  // `work_file_` is empty until SetWorkFileSource is called, and calling an empty std::function
  // throws, hence the test. A finding only warns; the program is started all the same.
  if (const auto finding = client::HandOffDiagnostic(
          argument, work_file_ ? work_file_() : std::string())) {
    platform::Warn(*this, *finding);
  }
  platform::EnvWrapper::StartProcess(program, argument);
  // Counted after the base call returns, so a start that throws leaves the count as it was.
  ++starts_;
}

PluginPlatform NewPluginPlatform(
    QWidget* parent, std::function<void(std::string_view)> warning) {
  PluginPlatform result;
  result.store_path = platform::DefaultStorePath();
  platform::PosixEnvOptions options;
  options.registry_path = result.store_path;
  options.regional =
      platform::RegionalSettings::ForLocale(platform::DefaultLocaleName());
  // The QPointer turns null when the parent widget is deleted, so a box shown later opens without
  // a parent instead of using a dangling pointer.
  QPointer<QWidget> owner(parent);
  options.message_box = [owner](std::string_view text) {
    // The box has no caption of its own and an OK button only.
    QMessageBox box(
        QMessageBox::NoIcon, QString(),
        QString::fromUtf8(text.data(), static_cast<int>(text.size())),
        QMessageBox::Ok, owner.data());
    box.setObjectName(QStringLiteral("Quarvik2005Message"));
    // A busy pointer must not hide the box's button.
    const bool busy = QApplication::overrideCursor() != nullptr;
    // Qt stacks override cursors: the arrow goes on top of the wait cursor, and the restore below
    // pops only the arrow.
    if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (busy) QApplication::restoreOverrideCursor();
  };
  // The flag is shared so that copies of the std::function see one state. It keeps pushes and pops
  // paired: on, on, off pushes one cursor and pops one.
  auto busy = std::make_shared<bool>(false);
  options.busy_pointer = [busy](bool on) {
    if (on && !*busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!on && *busy) QApplication::restoreOverrideCursor();
    *busy = on;
  };
  options.warning = std::move(warning);
  result.env =
      std::make_unique<PluginEnv>(platform::NewPosixEnv(std::move(options)));
  return result;
}

}  // namespace quarvik::qgis_plugin

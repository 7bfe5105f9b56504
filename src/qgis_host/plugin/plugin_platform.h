// SPDX-License-Identifier: GPL-2.0-or-later
// The platform the plug-in gives the component library: the POSIX platform
// on the settings store at its usual place ($QUARVIK2005_REGISTRY, else
// $XDG_CONFIG_HOME/quarvik2005/registry.reg, else ~/.config/...), the
// user's regional formats, message boxes as Qt message boxes with an OK
// button only, the busy pointer as Qt's override cursor, and warnings
// where the plug-in shows them (the message bar and its log tab). Every
// start of the activator is counted; before the hotlink's starts, its
// document is checked as the command line checks it.
#ifndef QUARVIK_QGIS_HOST_PLUGIN_PLUGIN_PLATFORM_H_
#define QUARVIK_QGIS_HOST_PLUGIN_PLUGIN_PLATFORM_H_

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace quarvik::qgis_plugin {

class PluginEnv : public platform::EnvWrapper {
 public:
  explicit PluginEnv(std::unique_ptr<platform::Env> target)
      : platform::EnvWrapper(std::move(target)) {}

  // Warns of a hotlink document that is not well-formed XML
  // (client/work_file_check.h), then starts the program.
  void StartProcess(std::string_view program,
                    std::string_view argument) override;

  // Where the work file is (the library's path text, "" while unknown).
  void SetWorkFileSource(std::function<std::string()> work_file) {
    work_file_ = std::move(work_file);
  }
  // How many programs were started.
  int64_t starts() const { return starts_; }

 private:
  std::function<std::string()> work_file_;
  int64_t starts_ = 0;
};

struct PluginPlatform {
  std::unique_ptr<PluginEnv> env;
  std::string store_path;
};

// Message boxes are shown over `parent` (may be null); warnings go to
// `warning`. Raises platform::RuntimeError when the store file exists but
// cannot be read.
PluginPlatform NewPluginPlatform(QWidget* parent,
                                 std::function<void(std::string_view)> warning);

}  // namespace quarvik::qgis_plugin

#endif  // QUARVIK_QGIS_HOST_PLUGIN_PLUGIN_PLATFORM_H_

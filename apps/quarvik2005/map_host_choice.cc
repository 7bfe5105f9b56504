// SPDX-License-Identifier: MIT
#include "map_host_choice.h"

#include "built_library.h"
#include "command_line.h"
#include "platform/posix/posix_env.h"

namespace quarvik::cli {
namespace {

// Routes each map document load either to the built-in session loader or to a host created from a
// shared library at run time. Load and LoadFromText compare the chosen name with the QGIS one, and
// only a match reaches Module, which finds, loads and starts the library and caches the result in
// module_. A BadInput raised on the way leaves module_ empty, so a later call starts over from the
// search.
constexpr char kModuleFileName[] = "libquarvik2005qgishost.so";

// The module beside the program, in the installation's library folder, or
// where the build made it.
std::string ModulePath() {
#ifdef QUARVIK_BUILT_QGIS_HOST
  return FindProgramModule(kModuleFileName, QUARVIK_BUILT_QGIS_HOST);
#else
  return FindProgramModule(kModuleFileName, {});
#endif
}

}  // namespace

bool MapHostChoice::QgisBuilt() {
#ifdef QUARVIK_BUILT_QGIS_HOST
  return true;
#else
  return false;
#endif
}

// The module's code stays loaded: QGIS's libraries are not made to be
// unloaded.
MapHostChoice::~MapHostChoice() = default;

map_host::HostModule& MapHostChoice::Module() {
  if (module_) return *module_;
  // Tested before the search for the file, so that a build without the host gets advice on
  // configuring instead of a message about a missing module.
  if (!QgisBuilt()) {
    throw BadInput(
        "--host qgis: this quarvik2005 was built without the QGIS host "
        "(configure with -DQUARVIK_QGIS=ON where libqgis-dev is installed)",
        "host");
  }
  const std::string path = ModulePath();
  if (path.empty()) {
    throw BadInput(std::string("--host qgis: the QGIS host module ") +
                       kModuleFileName + " is not installed beside the program",
                   "host");
  }
  std::string reason;
  std::unique_ptr<platform::SharedLibrary> library =
      platform::LoadPosixSharedLibrary(path, &reason);
  if (!library) {
    throw BadInput("--host qgis: " + path + " cannot be loaded: " + reason,
                   "host", path);
  }
  // The handle is a local that goes away when this function returns, while module_ goes on running
  // code from the library.
  library->KeepLoaded();
  auto create = reinterpret_cast<map_host::CreateHostModuleFn>(
      library->Symbol(map_host::kCreateHostModuleSymbol));
  if (create == nullptr) {
    throw BadInput("--host qgis: " + path + " is not a map host module", "host",
                   path);
  }
  // A null result means the host did not start, and the reason is then taken from this string.
  std::string why;
  module_.reset(create(&why));
  if (!module_) {
    throw BadInput("--host qgis: QGIS cannot start: " + why, "host", path);
  }
  return *module_;
}

std::unique_ptr<map_host::MapSession> MapHostChoice::Load(
    const std::string& path, const map_host::MapLoadOptions& options) {
  // Any name other than kQgisHost ends up on the embedded host; an unknown name is not refused
  // here.
  if (name_ != kQgisHost) return map_host::MapSession::Load(path, options);
  return Module().Load(path, options);
}

std::unique_ptr<map_host::MapSession> MapHostChoice::LoadFromText(
    std::string_view json, const std::string& base_folder,
    const std::string& name, const map_host::MapLoadOptions& options) {
  if (name_ != kQgisHost) {
    return map_host::MapSession::LoadFromText(json, base_folder, name, options);
  }
  return Module().LoadFromText(json, base_folder, name, options);
}

}  // namespace quarvik::cli

// SPDX-License-Identifier: MIT
#include "built_library.h"

#include <filesystem>
#include <system_error>

namespace quarvik::cli {
namespace {

constexpr std::string_view kLibraryFileName = "libQuarvik2005ArcGIS.so";

}  // namespace

std::string BuiltLibraryPath() {
  std::error_code error;
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside =
        program.parent_path() / kLibraryFileName;
    if (std::filesystem::exists(beside, error)) return beside.string();
#ifdef QUARVIK_INSTALLED_LIBRARY_DIR
    // Installed: bin/quarvik2005 and lib/libQuarvik2005ArcGIS.so.
    const std::filesystem::path installed =
        program.parent_path().parent_path() / QUARVIK_INSTALLED_LIBRARY_DIR /
        kLibraryFileName;
    if (std::filesystem::exists(installed, error)) return installed.string();
#endif
  }
#ifdef QUARVIK_BUILT_LIBRARY
  if (std::filesystem::exists(QUARVIK_BUILT_LIBRARY, error)) {
    return QUARVIK_BUILT_LIBRARY;
  }
#endif
  return {};
}

BadInput LibraryBadInput(const client::LoadError& error) {
  using Cause = client::LoadFailure::Cause;
  const client::LoadFailure& failure = error.failure();
  if (failure.cause == Cause::kNotRegistered) {
    return BadInput(std::string(error.what()) +
                    " and no library was built beside the program");
  }
  return BadInput(error.what(), "library", failure.path);
}

}  // namespace quarvik::cli

// SPDX-License-Identifier: MIT
#include "built_library.h"

#include <filesystem>
#include <system_error>

namespace quarvik::cli {
namespace {

// Locates a module file that belongs to this program by testing places in a fixed order, and turns
// a library load failure into the bad input that the command line prints. BuiltLibraryPath runs
// that search for the component library; an empty result tells the caller that no candidate
// existed.
constexpr std::string_view kLibraryFileName = "libQuarvik2005ArcGIS.so";

}  // namespace

std::string FindProgramModule(std::string_view file_name,
                              std::string_view built_path) {
  // The error_code overloads keep lookups from throwing: an unreadable link skips the places found
  // from the program's own path, a failed exists counts as absent, and the search goes on to
  // built_path.
  std::error_code error;
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = program.parent_path() / file_name;
    if (std::filesystem::exists(beside, error)) return beside.string();
#ifdef QUARVIK_INSTALLED_LIBRARY_DIR
    // Installed: bin/quarvik2005 and lib/<file_name>.
    const std::filesystem::path installed =
        program.parent_path().parent_path() / QUARVIK_INSTALLED_LIBRARY_DIR /
        file_name;
    if (std::filesystem::exists(installed, error)) return installed.string();
#endif
  }
  if (!built_path.empty() && std::filesystem::exists(built_path, error)) {
    return std::string(built_path);
  }
  return {};
}

std::string BuiltLibraryPath() {
#ifdef QUARVIK_BUILT_LIBRARY
  return FindProgramModule(kLibraryFileName, QUARVIK_BUILT_LIBRARY);
#else
  return FindProgramModule(kLibraryFileName, {});
#endif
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

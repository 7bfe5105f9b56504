// SPDX-License-Identifier: MIT
#include "map_host/gdal_support.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <cctype>
#include <mutex>

#include "map_host/database_guard.h"
#include "map_host/gdal_guards.h"

namespace quarvik::map_host {

void EnsureGdalRegistered() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    // What a map names is opened only as a regular file or folder, and no
    // request leaves while a session forbids the network.
    InstallGdalGuards();
    // Every database connection GDAL makes, whoever names it, is bounded.
    GuardDatabaseDrivers();
  });
}

QuietGdalErrors::QuietGdalErrors() {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  CPLErrorReset();
}

QuietGdalErrors::~QuietGdalErrors() { CPLPopErrorHandler(); }

ThreadConfigOption::ThreadConfigOption(const char* key, const char* value)
    : key_(key) {
  if (const char* previous = CPLGetThreadLocalConfigOption(key, nullptr)) {
    previous_ = previous;
  }
  CPLSetThreadLocalConfigOption(key, value);
}

ThreadConfigOption::~ThreadConfigOption() {
  CPLSetThreadLocalConfigOption(key_.c_str(),
                                previous_ ? previous_->c_str() : nullptr);
}

// GDAL's message as one line: its lines joined by a blank, leaving out a
// line that only points at a column (blanks and a caret).
std::string OneLine(std::string_view message) {
  std::string line;
  size_t start = 0;
  while (start <= message.size()) {
    size_t end = message.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = message.size();
    std::string_view part = message.substr(start, end - start);
    while (!part.empty() &&
           std::isspace(static_cast<unsigned char>(part.back()))) {
      part.remove_suffix(1);
    }
    const bool pointer_only =
        part.find_first_not_of(" \t^") == std::string_view::npos;
    if (!pointer_only) {
      if (!line.empty()) line += ' ';
      line += part;
    }
    start = end + 1;
  }
  return line;
}

}  // namespace quarvik::map_host

// SPDX-License-Identifier: MIT
// Small RAII helpers around GDAL's process-wide set-up and error reporting.
#ifndef QUARVIK_MAP_HOST_GDAL_SUPPORT_H_
#define QUARVIK_MAP_HOST_GDAL_SUPPORT_H_

#include <optional>
#include <string>
#include <string_view>

namespace quarvik::map_host {

// Registers GDAL's drivers once per process.
void EnsureGdalRegistered();

// While alive, GDAL's messages are kept from stderr and the last error is
// cleared on entry, so a failure can be reported with its own message.
class QuietGdalErrors {
 public:
  QuietGdalErrors();
  ~QuietGdalErrors();
  QuietGdalErrors(const QuietGdalErrors&) = delete;
  QuietGdalErrors& operator=(const QuietGdalErrors&) = delete;
};

// While alive, GDAL's configuration option `key` is `value` for this thread
// (nullptr: unset); the thread's previous setting comes back at the end.
class ThreadConfigOption {
 public:
  ThreadConfigOption(const char* key, const char* value);
  ~ThreadConfigOption();
  ThreadConfigOption(const ThreadConfigOption&) = delete;
  ThreadConfigOption& operator=(const ThreadConfigOption&) = delete;

 private:
  std::string key_;
  std::optional<std::string> previous_;
};

// GDAL's message as one line: its lines joined by a blank, leaving out a
// line that only points at a column (blanks and a caret).
std::string OneLine(std::string_view message);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_GDAL_SUPPORT_H_

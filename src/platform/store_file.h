// SPDX-License-Identifier: MIT
// The file under a settings store held in a file: what it is, its bytes, and
// its replacement in one step. The store itself is portable; these three
// calls are the platform's.
#ifndef QUARVIK_PLATFORM_STORE_FILE_H_
#define QUARVIK_PLATFORM_STORE_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvik::platform::internal {

// Tells whether the file changed since it was last read.
struct StoreFileStamp {
  uint64_t volume = 0;
  uint64_t id = 0;
  int64_t size = -1;
  int64_t mtime_ns = -1;
  bool operator==(const StoreFileStamp&) const = default;
};

enum class StoreFileKind { kMissing, kFile, kFolder, kError };

// What is at a native path; *stamp is set for a file or a folder.
StoreFileKind StatStoreFile(const std::string& native_path,
                            StoreFileStamp* stamp);
// The whole file; nullopt when it cannot be read.
std::optional<std::string> ReadStoreFile(const std::string& native_path);
// Replaces the file with `bytes` through a hidden temporary file in the same
// folder, creating missing folders. 0, or the Win32 status to answer: 5
// (access denied), 112 (disk full) or 29 (write fault).
int32_t ReplaceStoreFile(const std::string& native_path,
                         std::string_view bytes);

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_STORE_FILE_H_

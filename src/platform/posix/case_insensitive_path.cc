// SPDX-License-Identifier: MIT
#include "platform/posix/case_insensitive_path.h"

#include <sys/stat.h>

namespace quarvik::platform::internal {
namespace {

// lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
// existing and keeps its exact name.
bool Exists(const std::string& native_path) {
  struct stat st {};
  return ::lstat(native_path.c_str(), &st) == 0;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return FoldedNameKey(a) == FoldedNameKey(b);
}

std::string ResolveCaseInsensitively(const std::string& native_path,
                                     FolderListings* listings) {
  // A path that exists as typed is returned without reading a folder.
  if (native_path.empty() || Exists(native_path)) return native_path;
  // A path resolved once reads each of its folders at most once.
  FolderListings own;
  if (listings == nullptr) listings = &own;
  std::string resolved;
  size_t at = 0;
  if (native_path[0] == '/') {
    resolved = "/";
    at = 1;
  }
  // The `<=` gives a path that ends in a slash one more round with an empty part: for "/a/" the
  // last round starts at 3, the size, and the result keeps its final slash.
  while (at <= native_path.size()) {
    size_t end = native_path.find('/', at);
    if (end == std::string::npos) end = native_path.size();
    const std::string part = native_path.substr(at, end - at);
    const bool last = end == native_path.size();
    if (!part.empty() && part != "." && part != "..") {
      const std::string exact = resolved + part;
      if (!Exists(exact)) {
        std::string found =
            listings->Find(resolved.empty() ? "." : resolved, part);
        // The rest starts at the unmatched part itself: "Data/New.txt" beside a folder "data"
        // gives "data/" + "New.txt".
        if (found.empty()) return resolved + native_path.substr(at);
        resolved += found;
      } else {
        resolved = exact;
      }
    } else {
      resolved += part;
    }
    if (last) break;
    resolved += '/';
    at = end + 1;
  }
  return resolved;
}

}  // namespace quarvik::platform::internal

// SPDX-License-Identifier: MIT
// The folders read while finding entries without regard to letter case,
// kept so that each folder is read and its names folded once: a map of
// 10,000 layers whose parameter files differ in case from the layers' names
// looks up 10,000 names in one folder of 10,000 entries. A kept listing is
// used only while its folder is unchanged (the same folder, the same
// modification and change times), and only when those times were already a
// while old when the folder was read, so that a change in the same clock
// tick as the read cannot hide behind an unchanged time.
#ifndef QUARVIK_PLATFORM_POSIX_FOLDER_LISTINGS_H_
#define QUARVIK_PLATFORM_POSIX_FOLDER_LISTINGS_H_

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quarvik::platform::internal {

// The key under which names equal without regard to case meet: Unicode full
// case folding for a UTF-8 name, ASCII lower case for any other bytes (as
// SameNameIgnoringCase compares them).
std::string FoldedNameKey(std::string_view name);

class FolderListings {
 public:
  // The entry of native `folder` whose name equals `name` without regard to
  // case, the first in sorted byte order when several do; "" when none does
  // or the folder cannot be read.
  std::string Find(const std::string& folder, std::string_view name);

 private:
  struct Listing {
    struct stat folder {};
    // Each folded name with the first of the entries' names that fold to it.
    std::unordered_map<std::string, std::string> names;
  };

  std::mutex mutex_;
  std::unordered_map<std::string, Listing> folders_;
};

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_POSIX_FOLDER_LISTINGS_H_

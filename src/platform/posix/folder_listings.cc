// SPDX-License-Identifier: MIT
#include "platform/posix/folder_listings.h"

#include <dirent.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <ctime>
#include <memory>

namespace quarvik::platform::internal {
namespace {

// A folder whose times are younger than this when it is read may change
// again within the same tick of the file system's clock; its listing is
// used for the one look-up and not kept.
constexpr time_t kSettledSeconds = 2;

// U8_NEXT moves `at` past one character and sets a negative `c` for an ill-formed sequence. An
// empty text counts as UTF-8.
bool IsUtf8(std::string_view text) {
  int32_t at = 0;
  const auto size = static_cast<int32_t>(text.size());
  while (at < size) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, size, c);
    if (c < 0) return false;
  }
  return true;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Device and inode tell apart another folder put at the same path; the change time shows a change
// even where the modification time was set back.
bool Unchanged(const struct stat& kept, const struct stat& now) {
  return kept.st_dev == now.st_dev && kept.st_ino == now.st_ino &&
         SameTime(kept.st_mtim, now.st_mtim) &&
         SameTime(kept.st_ctim, now.st_ctim);
}

// Whole seconds are compared: a folder changed in second 100 is settled from second 103 on (100 +
// 2 < 103). When the clock cannot be read it counts as unsettled, so the listing is not kept.
bool Settled(const struct stat& folder) {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  return folder.st_mtim.tv_sec + kSettledSeconds < now.tv_sec &&
         folder.st_ctim.tv_sec + kSettledSeconds < now.tv_sec;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

// The first letter keeps the two kinds of key apart, so a UTF-8 name never meets one of other
// bytes: "Borings.lqp" becomes "uborings.lqp".
std::string FoldedNameKey(std::string_view name) {
  std::string key;
  if (IsUtf8(name)) {
    key = "u";
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
        .foldCase(U_FOLD_CASE_DEFAULT)
        .toUTF8String(key);
    return key;
  }
  key = "b";
  for (const char c : name) {
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

std::string FolderListings::Find(const std::string& folder,
                                 std::string_view name) {
  const std::string path = folder.empty() ? "." : folder;
  // The times are taken before the folder is read, so a change during the read makes the next
  // look-up see a different time.
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return {};
  const std::string key = FoldedNameKey(name);

  std::lock_guard<std::mutex> lock(mutex_);
  auto kept = folders_.find(path);
  if (kept == folders_.end() || !Unchanged(kept->second.folder, now)) {
    // The stale listing must go first, since emplace below would leave an existing one in place.
    if (kept != folders_.end()) folders_.erase(kept);
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) return {};
    Listing listing;
    listing.folder = now;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view candidate(entry->d_name);
      if (candidate == "." || candidate == "..") continue;
      auto [slot, added] =
          listing.names.try_emplace(FoldedNameKey(candidate), candidate);
      // readdir gives no sorted order, so the smaller name replaces the one held: of "a.txt" and
      // "A.txt", "A.txt" stays, whichever came first.
      if (!added && candidate < slot->second) slot->second = candidate;
    }
    if (!Settled(now)) {
      auto found = listing.names.find(key);
      return found == listing.names.end() ? std::string() : found->second;
    }
    kept = folders_.emplace(path, std::move(listing)).first;
  }
  auto found = kept->second.names.find(key);
  return found == kept->second.names.end() ? std::string() : found->second;
}

}  // namespace quarvik::platform::internal

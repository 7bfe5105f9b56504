// SPDX-License-Identifier: MIT
#include "platform/posix/case_insensitive_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quarvik::platform::internal {
namespace {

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

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& native_path) {
  struct stat st {};
  return ::lstat(native_path.c_str(), &st) == 0;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The entry of `folder` whose name equals `name` without regard to case;
// "" when there is none.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  std::unique_ptr<DIR, DirCloser> dir(
      ::opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return {};
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (SameNameIgnoringCase(candidate, name)) matches.emplace_back(candidate);
  }
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (IsUtf8(a) && IsUtf8(b)) {
    const auto ua = icu::UnicodeString::fromUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
    const auto ub = icu::UnicodeString::fromUTF8(
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
    return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
  }
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

std::string ResolveCaseInsensitively(const std::string& native_path) {
  if (native_path.empty() || Exists(native_path)) return native_path;
  std::string resolved;
  size_t at = 0;
  if (native_path[0] == '/') {
    resolved = "/";
    at = 1;
  }
  while (at <= native_path.size()) {
    size_t end = native_path.find('/', at);
    if (end == std::string::npos) end = native_path.size();
    const std::string part = native_path.substr(at, end - at);
    const bool last = end == native_path.size();
    if (!part.empty() && part != "." && part != "..") {
      const std::string exact = resolved + part;
      if (!Exists(exact)) {
        std::string found =
            FindInFolder(resolved.empty() ? "." : resolved, part);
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

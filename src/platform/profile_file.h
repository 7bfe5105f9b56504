// SPDX-License-Identifier: MIT
// The two profile-file reads with the semantics of their Windows namesakes,
// on the bytes of a file. Used by PosixEnv; not part of the platform
// interface.
#ifndef QUARVIK_PLATFORM_PROFILE_FILE_H_
#define QUARVIK_PLATFORM_PROFILE_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvik::platform::internal {

// The value of `key` in `section` of a profile file's bytes (UTF-8, UTF-16LE
// with its byte-order mark, or Windows-1252), as UTF-8; nullopt when the
// section or key is not there. Section and key are matched without regard
// to case; blanks around the value and one pair of surrounding quotes are
// stripped.
std::optional<std::string> FindProfileValue(std::string_view bytes,
                                            std::string_view section,
                                            std::string_view key);

// The string read: the value, or the fallback without its trailing blanks,
// cut to at most buffer_size - 1 characters.
std::string ProfileString(const std::optional<std::string>& value,
                          std::string_view fallback, uint32_t buffer_size);

// The whole-number read: the leading digits of the value (a sign allowed,
// blanks before it skipped); the fallback when there are none.
int32_t ProfileInt(const std::optional<std::string>& value, int32_t fallback);

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_PROFILE_FILE_H_

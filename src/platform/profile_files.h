// SPDX-License-Identifier: MIT
// The profile-files concern of the platform: the two reads of an INI-style
// file with Windows semantics. Any thread may call; a file that cannot be
// read counts as missing, so the reads never fail (the fallback is the
// answer).
#ifndef QUARVIK_PLATFORM_PROFILE_FILES_H_
#define QUARVIK_PLATFORM_PROFILE_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvik::platform {

class ProfileFiles {
 public:
  virtual ~ProfileFiles() = default;

  // Section and key matched without regard to case, surrounding blanks and
  // one pair of quotes stripped. The string read copies at most
  // buffer_size - 1 characters and returns them.
  virtual std::string GetPrivateProfileString(std::string_view section,
                                              std::string_view key,
                                              std::string_view fallback,
                                              uint32_t buffer_size,
                                              std::string_view file) = 0;
  virtual int32_t GetPrivateProfileInt(std::string_view section,
                                       std::string_view key, int32_t fallback,
                                       std::string_view file) = 0;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_PROFILE_FILES_H_

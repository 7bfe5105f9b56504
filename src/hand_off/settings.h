// SPDX-License-Identifier: MIT
// Reading one setting from the settings store (registry) or a profile file.
#ifndef QUARVIK_HAND_OFF_SETTINGS_H_
#define QUARVIK_HAND_OFF_SETTINGS_H_

#include <cstdint>
#include <string_view>

#include "platform/env.h"
#include "platform/value.h"

namespace quarvik::hand_off {

// Status for a store name that is neither a registry root nor a file.
inline constexpr int32_t kUnrecognisedStore = 99;
// ParseHiveName's answer for a store name that names a profile file.
inline constexpr int32_t kProfileFile = 1;

// The predefined root key for "HKCU", "HKLM", "HKU", "HKDD", "HKCC" and
// "HKCR" (any letter case); 1 when the name is the path of a plain file; 0
// otherwise.
int32_t ParseHiveName(platform::Env& env, std::string_view store_name);

// Reads `value_name` of `key` from `store` as type letter "S" (text), "B"
// (truth value of at most 2 bytes) or "D" (32-bit number of at most 4 bytes).
// *value starts as a copy of `default_value` and keeps it unless a read
// succeeds. Returns 0, 99 for an unrecognised store, or the platform's error
// code. Never raises and never shows a message.
int32_t ReadSetting(platform::Env& env, std::string_view store,
                    std::string_view key, std::string_view value_name,
                    std::string_view type_letter,
                    const platform::Variant& default_value,
                    platform::Variant* value);

}  // namespace quarvik::hand_off

#endif  // QUARVIK_HAND_OFF_SETTINGS_H_

// SPDX-License-Identifier: MIT
// The one way to read a value from the settings store: open the key, ask
// the value's size with a buffer of no bytes, read it with a buffer of that
// size, close the key; every step's Win32 status kept. Every caller that
// reads the store (settings, registration, the install root) uses it.
#ifndef QUARVIK_PLATFORM_REGISTRY_READ_H_
#define QUARVIK_PLATFORM_REGISTRY_READ_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace quarvik::platform {

// The step of a read that gave a status other than success.
enum class RegistryStep { kNone, kOpen, kSize, kRead, kClose };

struct RegistryValue {
  // 0, or the answer of the first step that failed (kOpen: no key; kSize:
  // commonly 2, no value). When the store raised, the last answer reached.
  int32_t status = kErrorSuccess;
  RegistryStep failed_step = RegistryStep::kNone;
  // The store raised instead of answering (the key is closed regardless).
  bool raised = false;
  uint32_t type = kRegNone;
  // The value's bytes as the store holds them (a text with its terminating
  // zero when it has one).
  std::vector<uint8_t> bytes;

  bool ok() const { return status == kErrorSuccess && !raised; }
  // The bytes as text without one terminating zero (whatever the type).
  std::string Bytes() const;
  // The value as text when it is a text (REG_SZ or REG_EXPAND_SZ) and was
  // read; nullopt otherwise.
  std::optional<std::string> Text() const;
};

// Reads `value_name` ("" for the default value) of `root`\`sub_key`. Never
// raises. A value of no bytes reads as ok with no bytes.
RegistryValue ReadRegistryValue(SettingsStore& store, RegKey root,
                                std::string_view sub_key,
                                std::string_view value_name);

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_REGISTRY_READ_H_

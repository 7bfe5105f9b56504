// SPDX-License-Identifier: MIT
#include "hand_off/settings.h"

#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/registry_read.h"

namespace quarvik::hand_off {
namespace {

// ASCII upper case: the store names and type letters are plain letters.
std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

struct Hive {
  std::string_view name;
  platform::RegKey root;
};

constexpr std::array<Hive, 6> kHives = {{
    {"HKCU", platform::kHkeyCurrentUser},
    {"HKLM", platform::kHkeyLocalMachine},
    {"HKU", platform::kHkeyUsers},
    {"HKDD", platform::kHkeyDynData},
    {"HKCC", platform::kHkeyCurrentConfig},
    {"HKCR", platform::kHkeyClassesRoot},
}};

// The profile-file read buffer, as the settings reader has always used it.
constexpr uint32_t kProfileBufferSize = 255;

// Reads at most `width` bytes (2 or 4) of `name` as a little-endian number.
void QueryNumber(platform::Env& env, platform::RegKey key,
                 std::string_view name, uint32_t width, uint32_t* number,
                 int32_t* status) {
  std::array<uint8_t, 4> buffer{};
  uint32_t type = platform::kRegNone;
  uint32_t size = width;
  *status = env.RegQueryValueEx(key, name, &type, buffer.data(), &size);
  *number = 0;
  for (uint32_t i = 0; i < width; ++i) {
    *number |= static_cast<uint32_t>(buffer[i]) << (8 * i);
  }
}

int32_t ReadProfile(platform::Env& env, std::string_view file,
                    std::string_view section, std::string_view entry,
                    const std::string& letter,
                    const platform::Variant& default_value,
                    platform::Variant* value) {
  if (letter == "S") {
    const std::string fallback = platform::ValueToText(default_value, env);
    *value = env.GetPrivateProfileString(section, entry, fallback,
                                         kProfileBufferSize, file);
  } else {
    // The number is read as the reader always did; nothing uses it, so the
    // value keeps the default.
    env.GetPrivateProfileInt(section, entry, 0, file);
  }
  return platform::kErrorSuccess;
}

}  // namespace

int32_t ParseHiveName(platform::Env& env, std::string_view store_name) {
  try {
    const std::string upper = UpperAscii(store_name);
    for (const Hive& hive : kHives) {
      if (upper == hive.name) return static_cast<int32_t>(hive.root);
    }
    const std::optional<platform::EntryInfo> entry = env.FindEntry(store_name);
    if (entry && !entry->is_folder && !entry->hidden && !entry->system) {
      return kProfileFile;
    }
  } catch (const std::exception&) {
    // A listing that fails (a malformed name) finds nothing.
  }
  return 0;
}

int32_t ReadSetting(platform::Env& env, std::string_view store,
                    std::string_view key, std::string_view value_name,
                    std::string_view type_letter,
                    const platform::Variant& default_value,
                    platform::Variant* value) {
  int32_t status = kUnrecognisedStore;
  *value = default_value;
  bool key_open = false;
  platform::RegKey handle = 0;
  try {
    const int32_t root = ParseHiveName(env, store);
    if (root == 0) return kUnrecognisedStore;
    const std::string letter = UpperAscii(type_letter);
    if (root == kProfileFile) {
      status = ReadProfile(env, store, key, value_name, letter, default_value,
                           value);
      return status;
    }

    if (letter == "S") {
      // The one registry read: size, then value, then close.
      const platform::RegistryValue read = platform::ReadRegistryValue(
          env, static_cast<platform::RegKey>(root), key, value_name);
      if (!read.bytes.empty()) *value = read.Bytes();
      return read.status;
    }

    status =
        env.RegOpenKeyEx(static_cast<platform::RegKey>(root), key, &handle);
    if (status != platform::kErrorSuccess) return status;
    key_open = true;

    if (letter == "B" || letter == "D") {
      const uint32_t width = letter == "B" ? 2 : 4;
      uint32_t number = 0;
      QueryNumber(env, handle, value_name, width, &number, &status);
      if (status == platform::kErrorSuccess) {
        if (letter == "B") {
          *value = (number & 0xFFFFu) != 0;
        } else {
          *value = static_cast<int32_t>(number);
        }
      }
    }
    const int32_t query_status = status;

    key_open = false;
    status = env.RegCloseKey(handle);
    return query_status != platform::kErrorSuccess ? query_status : status;
  } catch (const std::exception&) {
    // Any failure ends the reading with the last answer reached.
    if (key_open) {
      try {
        env.RegCloseKey(handle);
      } catch (const std::exception&) {
      }
    }
    return status;
  }
}

}  // namespace quarvik::hand_off

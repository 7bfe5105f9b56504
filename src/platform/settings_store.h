// SPDX-License-Identifier: MIT
// The settings-store concern of the platform: the Win32 registry calls in
// their 8-bit forms, on the machine's registry or on a regedit export file.
// Every call answers a Win32 status code (0, 2, 5, 6, 234, ...) and never
// raises. One thread at a time: key handles belong to the store object.
// To read one value, use ReadRegistryValue (registry_read.h).
#ifndef QUARVIK_PLATFORM_SETTINGS_STORE_H_
#define QUARVIK_PLATFORM_SETTINGS_STORE_H_

#include <cstdint>
#include <string_view>

namespace quarvik::platform {

// Win32 registry handles and status codes.
using RegKey = uint32_t;
inline constexpr RegKey kHkeyClassesRoot = 0x80000000u;
inline constexpr RegKey kHkeyCurrentUser = 0x80000001u;
inline constexpr RegKey kHkeyLocalMachine = 0x80000002u;
inline constexpr RegKey kHkeyUsers = 0x80000003u;
inline constexpr RegKey kHkeyCurrentConfig = 0x80000005u;
inline constexpr RegKey kHkeyDynData = 0x80000006u;

inline constexpr int32_t kErrorSuccess = 0;
inline constexpr int32_t kErrorFileNotFound = 2;
inline constexpr int32_t kErrorAccessDenied = 5;
inline constexpr int32_t kErrorInvalidHandle = 6;
inline constexpr int32_t kErrorMoreData = 234;

// Registry value types.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // Text data is handed out as the platform's text (UTF-8) with its
  // terminating zero when it has one. `data` may be null to ask for the
  // size.
  virtual int32_t RegOpenKeyEx(RegKey root, std::string_view sub_key,
                               RegKey* result) = 0;
  virtual int32_t RegQueryValueEx(RegKey key, std::string_view value_name,
                                  uint32_t* type, uint8_t* data,
                                  uint32_t* size) = 0;
  virtual int32_t RegCloseKey(RegKey key) = 0;
  // Writing, for self-registration. Each change is saved to the store.
  virtual int32_t RegCreateKeyEx(RegKey root, std::string_view sub_key,
                                 RegKey* result) = 0;
  virtual int32_t RegSetValueEx(RegKey key, std::string_view value_name,
                                uint32_t type, std::string_view data) = 0;
  // Removes the key with all its subkeys and values.
  virtual int32_t RegDeleteTree(RegKey root, std::string_view sub_key) = 0;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_SETTINGS_STORE_H_

// SPDX-License-Identifier: MIT
// The settings store on the Windows registry itself. Reads go through the
// 8-bit calls (RegOpenKeyExA with KEY_QUERY_VALUE only, RegQueryValueExA,
// RegCloseKey), with texts turned from the ANSI code page into UTF-8 and
// sizes reported for the UTF-8 text; writes for self-registration create
// keys, set values with their bytes exactly as given, and delete trees.
// The registry's own status codes are the answers.
#ifndef QUARVIK_PLATFORM_WIN32_WIN32_REGISTRY_H_
#define QUARVIK_PLATFORM_WIN32_WIN32_REGISTRY_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/env.h"

namespace quarvik::platform::win32 {

class Win32Registry {
 public:
  Win32Registry() = default;
  ~Win32Registry();  // closes every key still open
  Win32Registry(const Win32Registry&) = delete;
  Win32Registry& operator=(const Win32Registry&) = delete;

  int32_t Open(RegKey root, std::string_view sub_key, RegKey* result);
  int32_t Query(RegKey key, std::string_view value_name, uint32_t* type,
                uint8_t* data, uint32_t* size);
  int32_t Close(RegKey key);
  int32_t Create(RegKey root, std::string_view sub_key, RegKey* result);
  int32_t Set(RegKey key, std::string_view value_name, uint32_t type,
              std::string_view data);
  int32_t DeleteTree(RegKey root, std::string_view sub_key);

 private:
  // The system handle of a predefined key or of a handle handed out here;
  // nullptr for an unknown one.
  void* SystemKey(RegKey key);
  RegKey Remember(void* system_key);

  std::mutex mutex_;
  // The platform's handles are 32-bit numbers; the system's are pointers.
  std::map<RegKey, void*> open_;
  RegKey next_ = 0x100;
};

}  // namespace quarvik::platform::win32

#endif  // QUARVIK_PLATFORM_WIN32_WIN32_REGISTRY_H_

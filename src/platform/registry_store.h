// SPDX-License-Identifier: MIT
// The settings store behind the registry calls: open key handles over a
// regedit export file (registry_export.h) held in memory, read again when the
// file changes, and written back atomically after each change. Without a
// path the store lives in memory only.
#ifndef QUARVIK_PLATFORM_REGISTRY_STORE_H_
#define QUARVIK_PLATFORM_REGISTRY_STORE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/registry_export.h"
#include "platform/registry_file.h"
#include "platform/store_file.h"

namespace quarvik::platform::internal {

class RegistryStore {
 public:
  // `native_path` empty: a store in memory only.
  explicit RegistryStore(std::string native_path);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // The state of the store file as last read.
  StoreFileState state();

  int32_t Open(RegKey root, std::string_view sub_key, RegKey* result);
  int32_t Query(RegKey key, std::string_view value_name, uint32_t* type,
                uint8_t* data, uint32_t* size);
  int32_t Close(RegKey key);
  int32_t Create(RegKey root, std::string_view sub_key, RegKey* result);
  int32_t Set(RegKey key, std::string_view value_name, uint32_t type,
              std::string_view data);
  int32_t DeleteTree(RegKey root, std::string_view sub_key);

 private:
  struct KeyRef {
    RegKey root = 0;
    std::vector<std::string> parts;  // as the caller spelled them
    // Opened for querying only (RegOpenKeyEx): writes through it answer 5,
    // as the registry refuses them.
    bool query_only = false;
  };

  enum class Access { kRead, kWrite };

  // Reads the file again when it changed since it was last read.
  void Refresh();
  // What every call but Close does first: Refresh, then resolve `root` and
  // `sub_key` into *ref. 0, or the status to answer: 6 for an unknown
  // handle, 5 for a store that cannot be read or, for writing, one that is
  // not a registry export.
  int32_t Begin(RegKey root, std::string_view sub_key, Access access,
                KeyRef* ref);
  // A new handle for the key `ref` names.
  RegKey NewHandle(KeyRef ref);
  // The key `root` (a predefined key or an open handle) and `sub_key` name.
  bool Resolve(RegKey root, std::string_view sub_key, KeyRef* ref) const;
  // Writes the document; restores `before` and answers an error on failure.
  int32_t Save(std::unique_ptr<ExportDocument> before);

  std::mutex mutex_;
  std::string path_;
  std::unique_ptr<ExportDocument> doc_;
  StoreFileState state_ = StoreFileState::kMissing;
  StoreFileStamp stamp_;
  bool loaded_ = false;
  std::map<RegKey, KeyRef> handles_;
  RegKey next_handle_ = 0x1000;
};

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_REGISTRY_STORE_H_

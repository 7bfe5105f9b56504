// SPDX-License-Identifier: MIT
#include "platform/registry_read.h"

#include <exception>

namespace quarvik::platform {
namespace {

// Sets the status of `step` on `value` if it is the first to fail.
bool Answered(RegistryValue& value, RegistryStep step, int32_t status) {
  if (status != kErrorSuccess && value.status == kErrorSuccess) {
    value.status = status;
    value.failed_step = step;
  }
  return status == kErrorSuccess;
}

}  // namespace

std::string RegistryValue::Bytes() const {
  size_t size = bytes.size();
  if (size > 0 && bytes[size - 1] == 0) --size;
  return std::string(reinterpret_cast<const char*>(bytes.data()), size);
}

std::optional<std::string> RegistryValue::Text() const {
  if (!ok() || (type != kRegSz && type != kRegExpandSz)) return std::nullopt;
  return Bytes();
}

RegistryValue ReadRegistryValue(SettingsStore& store, RegKey root,
                                std::string_view sub_key,
                                std::string_view value_name) {
  RegistryValue value;
  RegKey key = 0;
  bool open = false;
  int32_t last = kErrorSuccess;
  try {
    last = store.RegOpenKeyEx(root, sub_key, &key);
    if (!Answered(value, RegistryStep::kOpen, last)) return value;
    open = true;
    // A buffer of no bytes, not a null pointer: the answer is then 234 with
    // the size needed whenever the value holds any bytes.
    uint8_t empty_buffer = 0;
    uint32_t size = 0;
    last = store.RegQueryValueEx(key, value_name, &value.type, &empty_buffer,
                                 &size);
    if (last == kErrorMoreData) {
      std::vector<uint8_t> buffer(size);
      last = store.RegQueryValueEx(key, value_name, &value.type, buffer.data(),
                                   &size);
      if (Answered(value, RegistryStep::kRead, last)) {
        if (size < buffer.size()) buffer.resize(size);
        value.bytes = std::move(buffer);
      }
    } else {
      Answered(value, RegistryStep::kSize, last);
    }
    open = false;
    last = store.RegCloseKey(key);
    Answered(value, RegistryStep::kClose, last);
  } catch (const std::exception&) {
    value.raised = true;
    if (value.status == kErrorSuccess) value.status = last;
    if (open) {
      try {
        store.RegCloseKey(key);
      } catch (const std::exception&) {
        // Closing after a failure: errors are ignored.
      }
    }
  }
  return value;
}

}  // namespace quarvik::platform

// SPDX-License-Identifier: MIT
#include "platform/win32/win32_registry.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::platform::win32 {
namespace {

bool IsPredefined(RegKey key) { return (key & 0x80000000u) != 0; }

bool IsText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Names in the ANSI code page; a name the code page cannot hold names no
// key the 8-bit calls could reach.
std::optional<std::string> AnsiName(std::string_view name) {
  return Utf8ToAnsi(name);
}

// The value's bytes through RegQueryValueExA, as the registry hands them.
// The size comes from a query with an empty buffer, as the settings reader
// asks: a size query without a buffer may count a terminating zero the text
// does not have.
LSTATUS ReadRaw(HKEY key, const char* name, DWORD* type, std::string* bytes) {
  BYTE probe = 0;
  DWORD size = 0;
  LSTATUS status = ::RegQueryValueExA(key, name, nullptr, type, &probe, &size);
  for (int attempt = 0; status == ERROR_MORE_DATA && attempt < 8; ++attempt) {
    bytes->assign(size, '\0');
    DWORD got = size;
    status = ::RegQueryValueExA(key, name, nullptr, type,
                                reinterpret_cast<BYTE*>(bytes->data()), &got);
    size = got;  // on ERROR_MORE_DATA the value grew in between
    if (status == ERROR_SUCCESS) bytes->resize(got);
  }
  if (status == ERROR_SUCCESS && size == 0) bytes->clear();
  return status;
}

}  // namespace

Win32Registry::~Win32Registry() {
  for (const auto& [handle, key] : open_) {
    ::RegCloseKey(static_cast<HKEY>(key));
  }
}

void* Win32Registry::SystemKey(RegKey key) {
  if (IsPredefined(key)) {
    // The predefined keys are the 32-bit constants sign-extended.
    return reinterpret_cast<HKEY>(
        static_cast<ULONG_PTR>(static_cast<LONG>(key)));
  }
  const auto found = open_.find(key);
  return found == open_.end() ? nullptr : found->second;
}

RegKey Win32Registry::Remember(void* system_key) {
  while (open_.count(next_) != 0 || next_ == 0 || IsPredefined(next_)) {
    next_ = IsPredefined(next_ + 1) ? 0x100 : next_ + 1;
  }
  const RegKey handle = next_++;
  open_[handle] = system_key;
  return handle;
}

int32_t Win32Registry::Open(RegKey root, std::string_view sub_key,
                            RegKey* result) {
  std::lock_guard lock(mutex_);
  HKEY parent = static_cast<HKEY>(SystemKey(root));
  if (parent == nullptr) return ERROR_INVALID_HANDLE;
  const std::optional<std::string> name = AnsiName(sub_key);
  if (!name) return ERROR_FILE_NOT_FOUND;
  HKEY key = nullptr;
  const LSTATUS status =
      ::RegOpenKeyExA(parent, name->c_str(), 0, KEY_QUERY_VALUE, &key);
  if (status != ERROR_SUCCESS) return status;
  *result = Remember(key);
  return ERROR_SUCCESS;
}

int32_t Win32Registry::Query(RegKey key, std::string_view value_name,
                             uint32_t* type, uint8_t* data, uint32_t* size) {
  std::lock_guard lock(mutex_);
  HKEY system_key = static_cast<HKEY>(SystemKey(key));
  if (system_key == nullptr) return ERROR_INVALID_HANDLE;
  const std::optional<std::string> name = AnsiName(value_name);
  if (!name) return ERROR_FILE_NOT_FOUND;
  DWORD value_type = REG_NONE;
  DWORD raw_size = 0;
  LSTATUS status = ::RegQueryValueExA(system_key, name->c_str(), nullptr,
                                      &value_type, nullptr, &raw_size);
  if (status != ERROR_SUCCESS) return status;
  if (type != nullptr) *type = value_type;
  if (size == nullptr)
    return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;

  if (!IsText(value_type)) {
    // Bytes pass unchanged: the registry answers for the caller's buffer.
    DWORD cb = *size;
    status = ::RegQueryValueExA(system_key, name->c_str(), nullptr, nullptr,
                                data, &cb);
    *size = cb;
    return status;
  }

  // Texts: the code page's bytes as UTF-8, with the terminating zero when
  // the stored text has one; the caller's buffer is measured against that.
  std::string raw;
  status = ReadRaw(system_key, name->c_str(), &value_type, &raw);
  if (status != ERROR_SUCCESS) return status;
  const std::string text = AnsiToUtf8(raw);
  const auto needed = static_cast<uint32_t>(text.size());
  if (data == nullptr) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::copy(text.begin(), text.end(), data);
  *size = needed;
  return ERROR_SUCCESS;
}

int32_t Win32Registry::Close(RegKey key) {
  std::lock_guard lock(mutex_);
  if (IsPredefined(key)) return ERROR_SUCCESS;
  const auto found = open_.find(key);
  if (found == open_.end()) return ERROR_INVALID_HANDLE;
  const LSTATUS status = ::RegCloseKey(static_cast<HKEY>(found->second));
  open_.erase(found);
  return status;
}

int32_t Win32Registry::Create(RegKey root, std::string_view sub_key,
                              RegKey* result) {
  std::lock_guard lock(mutex_);
  HKEY parent = static_cast<HKEY>(SystemKey(root));
  if (parent == nullptr) return ERROR_INVALID_HANDLE;
  const std::optional<std::wstring> name = Utf8ToWide(sub_key);
  if (!name) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  const LSTATUS status = ::RegCreateKeyExW(
      parent, name->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
      KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &key,
      nullptr);
  if (status != ERROR_SUCCESS) return status;
  *result = Remember(key);
  return ERROR_SUCCESS;
}

int32_t Win32Registry::Set(RegKey key, std::string_view value_name,
                           uint32_t type, std::string_view data) {
  std::lock_guard lock(mutex_);
  HKEY system_key = static_cast<HKEY>(SystemKey(key));
  if (system_key == nullptr) return ERROR_INVALID_HANDLE;
  const std::optional<std::wstring> name = Utf8ToWide(value_name);
  if (!name) return ERROR_INVALID_PARAMETER;
  if (IsText(type)) {
    // Stored as UTF-16 with exactly the characters given, a terminating zero
    // only when the text has one. The registry adds a zero it finds right
    // after the data, so what follows the data here is never zero.
    const std::optional<std::wstring> text = Utf8ToWide(data);
    if (!text) return ERROR_INVALID_PARAMETER;
    std::vector<wchar_t> buffer(text->begin(), text->end());
    buffer.push_back(L'\xFFFF');
    return ::RegSetValueExW(system_key, name->c_str(), 0, type,
                            reinterpret_cast<const BYTE*>(buffer.data()),
                            static_cast<DWORD>(text->size() * sizeof(wchar_t)));
  }
  return ::RegSetValueExW(system_key, name->c_str(), 0, type,
                          reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

int32_t Win32Registry::DeleteTree(RegKey root, std::string_view sub_key) {
  std::lock_guard lock(mutex_);
  HKEY parent = static_cast<HKEY>(SystemKey(root));
  if (parent == nullptr) return ERROR_INVALID_HANDLE;
  const std::optional<std::wstring> name = Utf8ToWide(sub_key);
  if (!name) return ERROR_INVALID_PARAMETER;
  // Deleting the root of the hive itself is never meant.
  if (name->empty()) return ERROR_ACCESS_DENIED;
  return ::RegDeleteTreeW(parent, name->c_str());
}

}  // namespace quarvik::platform::win32

// SPDX-License-Identifier: MIT
#include "library/registration.h"

#include <cstdint>
#include <string>
#include <vector>

#include "library/identifiers.h"

namespace quarvik::library {
namespace {

// Writes and deletes the registry entries that make the classes and the type library known. KeysOf
// and TypeLibraryKeys only compose lists of key, value name and text; WriteKeys carries a list out
// through a StoreKey per entry, and DeleteTrees removes whole trees. Both stop at the first
// failing status and return it, without undoing what was done before. The writing and deleting
// sides share ClassKey, TypeLibKey and InterfaceKey, so that they address the same keys.
constexpr std::string_view kDefaultValue = "";

// A key created in the store, closed when it goes.
class StoreKey {
 public:
  explicit StoreKey(platform::Env& env) : env_(env) {}
  ~StoreKey() {
    if (open_) env_.RegCloseKey(key_);
  }
  StoreKey(const StoreKey&) = delete;
  StoreKey& operator=(const StoreKey&) = delete;

  int32_t Create(std::string_view sub_key) {
    const int32_t status =
        env_.RegCreateKeyEx(platform::kHkeyClassesRoot, sub_key, &key_);
    // Recorded so that the destructor closes only a handle that was really obtained.
    open_ = status == platform::kErrorSuccess;
    return status;
  }
  // Text values are stored with their terminating zero, as the Win32 call
  // expects them.
  int32_t SetText(std::string_view name, std::string_view text) {
    std::string data(text);
    data.push_back('\0');
    return env_.RegSetValueEx(key_, name, platform::kRegSz, data);
  }

 private:
  platform::Env& env_;
  platform::RegKey key_ = 0;
  bool open_ = false;
};

// One value to write. The key and text are owned because they are composed at run time; value_name
// is only a view and must refer to something lasting, such as the literals and constants used
// here.
struct KeyText {
  std::string sub_key;
  std::string_view value_name;
  std::string text;
};

std::string ClassKey(const ClassInfo& info) {
  return "CLSID\\" + std::string(info.clsid);
}

std::vector<KeyText> KeysOf(const ClassInfo& info,
                            std::string_view library_path) {
  const std::string prog_id(info.prog_id);
  const std::string class_key = ClassKey(info);
  // InprocServer32 appears twice because it carries two values, its default and ThreadingModel;
  // the second entry opens the existing key again. "Apartment" tells COM to create and call the
  // objects in a single-threaded apartment.
  return {
      {prog_id, kDefaultValue, prog_id},
      {prog_id + "\\CLSID", kDefaultValue, std::string(info.clsid)},
      {class_key, kDefaultValue, prog_id},
      {class_key + "\\InprocServer32", kDefaultValue,
       std::string(library_path)},
      {class_key + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {class_key + "\\ProgID", kDefaultValue, prog_id},
      {class_key + "\\TypeLib", kDefaultValue, std::string(kTypeLibId)},
      {class_key + "\\Version", kDefaultValue, std::string(kTypeLibVersion)},
  };
}

std::string TypeLibKey() { return "TypeLib\\" + std::string(kTypeLibId); }

std::string InterfaceKey(const OwnInterface& own) {
  return "Interface\\" + std::string(own.iid);
}

// The folder part of a path in either spelling ("" when it has none).
std::string FolderOf(std::string_view path) {
  // Searches for either separator and drops the last one found: "C:\apps\lib.dll" gives "C:\apps",
  // and a bare "lib.dll" gives "".
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string()
                                         : std::string(path.substr(0, slash));
}

std::vector<KeyText> TypeLibraryKeys(std::string_view library_path) {
  const std::string version_key =
      TypeLibKey() + "\\" + std::string(kTypeLibVersion);
  std::vector<KeyText> keys = {
      {version_key, kDefaultValue, std::string(kLibraryName)},
      {version_key + "\\" + std::string(kTypeLibLocaleKey) + "\\win32",
       kDefaultValue, std::string(library_path)},
      {version_key + "\\FLAGS", kDefaultValue, std::string(kTypeLibFlags)},
      {version_key + "\\HELPDIR", kDefaultValue, FolderOf(library_path)},
  };
  for (const OwnInterface& own : kOwnInterfaces) {
    const std::string key = InterfaceKey(own);
    keys.push_back({key, kDefaultValue, std::string(own.name)});
    keys.push_back({key + "\\ProxyStubClsid", kDefaultValue,
                    std::string(kAutomationProxyStub)});
    keys.push_back({key + "\\ProxyStubClsid32", kDefaultValue,
                    std::string(kAutomationProxyStub)});
    keys.push_back({key + "\\TypeLib", kDefaultValue, std::string(kTypeLibId)});
    keys.push_back(
        {key + "\\TypeLib", "Version", std::string(kTypeLibVersion)});
  }
  return keys;
}

// Writes each key and its text value, in order.
int32_t WriteKeys(platform::Env& env, const std::vector<KeyText>& keys) {
  for (const KeyText& entry : keys) {
    // Declared inside the loop, so each key is closed before the next is created, also on the
    // early returns.
    StoreKey key(env);
    if (int32_t status = key.Create(entry.sub_key); status != 0) {
      return status;
    }
    if (int32_t status = key.SetText(entry.value_name, entry.text);
        status != 0) {
      return status;
    }
  }
  return platform::kErrorSuccess;
}

// Deletes each tree; one already absent is fine.
int32_t DeleteTrees(platform::Env& env, const std::vector<std::string>& keys) {
  for (const std::string& sub_key : keys) {
    const int32_t status =
        env.RegDeleteTree(platform::kHkeyClassesRoot, sub_key);
    // Tolerating an absent key lets unregistration run twice, or clear up after a registration
    // that stopped halfway.
    if (status != platform::kErrorSuccess &&
        status != platform::kErrorFileNotFound) {
      return status;
    }
  }
  return platform::kErrorSuccess;
}

}  // namespace

int32_t RegisterClasses(platform::Env& env, std::span<const ClassInfo> classes,
                        std::string_view library_path) {
  // Classes are written one after another; if one fails, the earlier ones stay registered and the
  // later ones are not attempted.
  for (const ClassInfo& info : classes) {
    if (int32_t status = WriteKeys(env, KeysOf(info, library_path));
        status != 0) {
      return status;
    }
  }
  return platform::kErrorSuccess;
}

int32_t UnregisterClasses(platform::Env& env,
                          std::span<const ClassInfo> classes) {
  std::vector<std::string> keys;
  for (const ClassInfo& info : classes) {
    // Two trees per class are enough: deleting the prog id also removes its CLSID subkey, and
    // deleting the class key removes InprocServer32, ProgID, TypeLib and Version.
    keys.emplace_back(info.prog_id);
    keys.push_back(ClassKey(info));
  }
  return DeleteTrees(env, keys);
}

int32_t RegisterTypeLibrary(platform::Env& env, std::string_view library_path) {
  return WriteKeys(env, TypeLibraryKeys(library_path));
}

int32_t UnregisterTypeLibrary(platform::Env& env) {
  // The tree is removed at the library id, above the version key, so every version registered
  // under that id goes with it.
  std::vector<std::string> keys = {TypeLibKey()};
  for (const OwnInterface& own : kOwnInterfaces) {
    keys.push_back(InterfaceKey(own));
  }
  return DeleteTrees(env, keys);
}

}  // namespace quarvik::library

#include "library/registration.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvik::library {
namespace {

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
  return {
      {prog_id, kDefaultValue, prog_id},
      {prog_id + "\\CLSID", kDefaultValue, std::string(info.clsid)},
      {class_key, kDefaultValue, prog_id},
      {class_key + "\\InprocServer32", kDefaultValue,
       std::string(library_path)},
      {class_key + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {class_key + "\\ProgID", kDefaultValue, prog_id},
  };
}

}  // namespace

int32_t RegisterClasses(platform::Env& env, std::span<const ClassInfo> classes,
                        std::string_view library_path) {
  for (const ClassInfo& info : classes) {
    for (const KeyText& entry : KeysOf(info, library_path)) {
      StoreKey key(env);
      if (int32_t status = key.Create(entry.sub_key); status != 0) {
        return status;
      }
      if (int32_t status = key.SetText(entry.value_name, entry.text);
          status != 0) {
        return status;
      }
    }
  }
  return platform::kErrorSuccess;
}

int32_t UnregisterClasses(platform::Env& env,
                          std::span<const ClassInfo> classes) {
  for (const ClassInfo& info : classes) {
    for (const std::string& sub_key :
         {std::string(info.prog_id), ClassKey(info)}) {
      const int32_t status =
          env.RegDeleteTree(platform::kHkeyClassesRoot, sub_key);
      if (status != platform::kErrorSuccess &&
          status != platform::kErrorFileNotFound) {
        return status;
      }
    }
  }
  return platform::kErrorSuccess;
}

}  // namespace quarvik::library

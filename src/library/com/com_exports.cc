// SPDX-License-Identifier: MIT
// The entry points of the COM in-process server, with the signatures COM
// calls them by (exported by Quarvik2005ArcGIS.def): self-registration of
// the classes and of the type library the server carries, class objects by
// class identifier, whether the server may be unloaded, and registration for
// the current user only (DllInstall).
#include "platform/win32/windows_lean.h"
//
#include <oleauto.h>
#include <olectl.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "library/classes.h"
#include "library/com/class_object.h"
#include "library/com/com_support.h"
#include "library/com_object.h"
#include "library/identifiers.h"
#include "library/library.h"
#include "library/registration.h"
#include "platform/win32/wide_text.h"

namespace {

using quarvik::library::com::ModulePath;
using quarvik::library::com::Ref;

std::string ModulePathUtf8() {
  return quarvik::platform::win32::WideToUtf8(ModulePath());
}

HRESULT FromWin32(int32_t status) {
  return status == 0 ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// The syskind subkey a type library of this build is registered under.
#ifdef _WIN64
constexpr wchar_t kSysKind[] = L"win64";
#else
constexpr wchar_t kSysKind[] = L"win32";
#endif

// TypeLib\{LIBID}\1.0 and its neutral-locale subkey "0".
std::wstring TypeLibVersionKey() {
  return L"TypeLib\\" +
         quarvik::platform::win32::Utf8ToWideLossy(
             quarvik::library::kTypeLibId) +
         L"\\" +
         quarvik::platform::win32::Utf8ToWideLossy(
             quarvik::library::kTypeLibVersion);
}
std::wstring NeutralLocaleKey() { return TypeLibVersionKey() + L"\\0"; }

// Registers the type library with the system: its key under TypeLib and the
// keys of the interfaces it describes. The library is described in locale
// 1033; it is also entered under the neutral locale, where a client that
// asks for no particular locale looks, the automation marshaller among
// them.
HRESULT RegisterOwnTypeLibrary() {
  Ref<ITypeLib> library;
  HRESULT hr = quarvik::library::com::LoadOwnTypeLibrary(library.Out());
  if (FAILED(hr)) return hr;
  std::wstring path = ModulePath();
  std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  hr = ::RegisterTypeLib(library.get(), path.data(), folder.data());
  if (FAILED(hr)) return hr;
  const std::wstring key = NeutralLocaleKey() + L"\\" + kSysKind;
  HKEY made = nullptr;
  LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr,
                                     0, KEY_SET_VALUE, nullptr, &made, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  status = ::RegSetValueExW(
      made, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
      static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(made);
  return HRESULT_FROM_WIN32(status);
}

// Removes what RegisterOwnTypeLibrary wrote; a library that is not
// registered leaves nothing to remove. The neutral entry goes first, so
// that the system's removal finds the version key holding nothing else and
// removes it whole (unless another build's entries are still there).
HRESULT UnregisterOwnTypeLibrary() {
  const std::wstring neutral = NeutralLocaleKey();
  const std::wstring neutral_path = neutral + L"\\" + kSysKind;
  ::RegDeleteKeyW(HKEY_CLASSES_ROOT, neutral_path.c_str());
  ::RegDeleteKeyW(HKEY_CLASSES_ROOT, neutral.c_str());  // only when empty

  Ref<ITypeLib> library;
  HRESULT hr = quarvik::library::com::LoadOwnTypeLibrary(library.Out());
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  hr = library->GetLibAttr(&attributes);
  if (FAILED(hr)) return hr;
  const TLIBATTR own = *attributes;
  library->ReleaseTLibAttr(attributes);
  BSTR registered_path = nullptr;
  if (FAILED(::QueryPathOfRegTypeLib(own.guid, own.wMajorVerNum,
                                     own.wMinorVerNum, own.lcid,
                                     &registered_path))) {
    return S_OK;  // not registered
  }
  ::SysFreeString(registered_path);
  hr = ::UnRegisterTypeLib(own.guid, own.wMajorVerNum, own.wMinorVerNum,
                           own.lcid, own.syskind);
  return hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_LIBNOTREGISTERED ? S_OK
                                                                      : hr;
}

// Redirects HKEY_CLASSES_ROOT of this process to the user's classes
// (HKEY_CURRENT_USER\Software\Classes) while it lives, so that the
// registration writes there only.
class PerUserClasses {
 public:
  PerUserClasses() {
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr,
                          0, KEY_ALL_ACCESS, nullptr, &classes_,
                          nullptr) != ERROR_SUCCESS) {
      classes_ = nullptr;
      return;
    }
    overridden_ =
        ::RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_) == ERROR_SUCCESS;
  }
  ~PerUserClasses() {
    if (overridden_) ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    if (classes_ != nullptr) ::RegCloseKey(classes_);
  }
  PerUserClasses(const PerUserClasses&) = delete;
  PerUserClasses& operator=(const PerUserClasses&) = delete;
  bool ok() const { return overridden_; }

 private:
  HKEY classes_ = nullptr;
  bool overridden_ = false;
};

// Sets the default value, or value `name`, of key `key` (made as needed)
// to `text`.
LSTATUS SetText(const std::wstring& key, const wchar_t* name,
                const std::wstring& text) {
  HKEY made = nullptr;
  LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr,
                                     0, KEY_SET_VALUE, nullptr, &made, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = ::RegSetValueExW(
      made, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(made);
  return status;
}

std::wstring GuidText(REFGUID guid) {
  wchar_t text[64] = {};
  ::StringFromGUID2(guid, text, 64);
  return text;
}

// The interfaces of the type library that the automation marshaller
// carries across apartments (dual or automation-compatible ones).
std::vector<std::pair<GUID, std::wstring>> MarshalledInterfaces(
    ITypeLib* library) {
  std::vector<std::pair<GUID, std::wstring>> found;
  const UINT count = library->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    Ref<ITypeInfo> info;
    if (FAILED(library->GetTypeInfo(i, info.Out()))) continue;
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes))) continue;
    const bool marshalled =
        (attributes->typekind == TKIND_DISPATCH &&
         (attributes->wTypeFlags & TYPEFLAG_FDUAL) != 0) ||
        (attributes->typekind == TKIND_INTERFACE &&
         (attributes->wTypeFlags & TYPEFLAG_FOLEAUTOMATION) != 0);
    const GUID guid = attributes->guid;
    info->ReleaseTypeAttr(attributes);
    BSTR name = nullptr;
    if (!marshalled ||
        FAILED(library->GetDocumentation(static_cast<INT>(i), &name, nullptr,
                                         nullptr, nullptr))) {
      continue;
    }
    found.emplace_back(guid, name == nullptr ? L"" : name);
    ::SysFreeString(name);
  }
  return found;
}

// The type library's keys written by the server itself, for registration in
// the user's classes: the system's registration also writes the other
// view's interface keys, which are the machine's.
HRESULT WriteTypeLibraryKeys() {
  Ref<ITypeLib> library;
  HRESULT hr = quarvik::library::com::LoadOwnTypeLibrary(library.Out());
  if (FAILED(hr)) return hr;
  const std::wstring path = ModulePath();
  const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  const std::wstring version = TypeLibVersionKey();
  const std::wstring lib_id =
      quarvik::platform::win32::Utf8ToWideLossy(quarvik::library::kTypeLibId);
  const std::wstring locale = quarvik::platform::win32::Utf8ToWideLossy(
      quarvik::library::kTypeLibLocaleKey);
  const std::wstring lib_version = quarvik::platform::win32::Utf8ToWideLossy(
      quarvik::library::kTypeLibVersion);
  std::vector<std::tuple<std::wstring, const wchar_t*, std::wstring>> keys = {
      {version, nullptr,
       quarvik::platform::win32::Utf8ToWideLossy(
           quarvik::library::kLibraryName)},
      {version + L"\\" + locale + L"\\" + kSysKind, nullptr, path},
      {NeutralLocaleKey() + L"\\" + kSysKind, nullptr, path},
      {version + L"\\FLAGS", nullptr, L"0"},
      {version + L"\\HELPDIR", nullptr, folder},
  };
  const std::wstring marshaller = quarvik::platform::win32::Utf8ToWideLossy(
      quarvik::library::kAutomationProxyStub);
  for (const auto& [iid, name] : MarshalledInterfaces(library.get())) {
    const std::wstring key = L"Interface\\" + GuidText(iid);
    keys.emplace_back(key, nullptr, name);
    keys.emplace_back(key + L"\\ProxyStubClsid", nullptr, marshaller);
    keys.emplace_back(key + L"\\ProxyStubClsid32", nullptr, marshaller);
    keys.emplace_back(key + L"\\TypeLib", nullptr, lib_id);
    keys.emplace_back(key + L"\\TypeLib", L"Version", lib_version);
  }
  for (const auto& [key, name, text] : keys) {
    if (LSTATUS status = SetText(key, name, text); status != ERROR_SUCCESS) {
      return HRESULT_FROM_WIN32(status);
    }
  }
  return S_OK;
}

// Removes what WriteTypeLibraryKeys wrote.
HRESULT DeleteTypeLibraryKeys() {
  Ref<ITypeLib> library;
  HRESULT hr = quarvik::library::com::LoadOwnTypeLibrary(library.Out());
  if (FAILED(hr)) return hr;
  std::vector<std::wstring> trees = {
      L"TypeLib\\" +
      quarvik::platform::win32::Utf8ToWideLossy(quarvik::library::kTypeLibId)};
  for (const auto& [iid, name] : MarshalledInterfaces(library.get())) {
    trees.push_back(L"Interface\\" + GuidText(iid));
  }
  for (const std::wstring& tree : trees) {
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, tree.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      return HRESULT_FROM_WIN32(status);
    }
  }
  return S_OK;
}

// Deletes key `name` of `root` when it has neither subkeys nor values.
void DeleteIfEmpty(HKEY root, const wchar_t* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD subkeys = 1;
  DWORD values = 1;
  const LSTATUS status =
      ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr,
                         nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  ::RegCloseKey(key);
  if (status == ERROR_SUCCESS && subkeys == 0 && values == 0) {
    ::RegDeleteKeyW(root, name);
  }
}

// Registers the classes and the type library (for the current user only:
// HKEY_CLASSES_ROOT then stands for the user's classes).
HRESULT Register(bool per_user) {
  const std::string path = ModulePathUtf8();
  if (path.empty()) return SELFREG_E_CLASS;
  int32_t status = 0;
  const HRESULT made = quarvik::library::com::Guarded([&] {
    status =
        quarvik::library::RegisterClasses(*quarvik::library::TheLibrary().env,
                                          quarvik::library::ClassTable(), path);
  });
  if (FAILED(made)) return SELFREG_E_CLASS;
  if (status != 0) return FromWin32(status);
  const HRESULT typelib =
      per_user ? WriteTypeLibraryKeys() : RegisterOwnTypeLibrary();
  return FAILED(typelib) ? SELFREG_E_TYPELIB : S_OK;
}

// Removes what Register wrote; what is not there is fine.
HRESULT Unregister(bool per_user) {
  int32_t status = 0;
  const HRESULT made = quarvik::library::com::Guarded([&] {
    status = quarvik::library::UnregisterClasses(
        *quarvik::library::TheLibrary().env, quarvik::library::ClassTable());
  });
  if (FAILED(made)) return SELFREG_E_CLASS;
  const HRESULT typelib =
      per_user ? DeleteTypeLibraryKeys() : UnregisterOwnTypeLibrary();
  if (status != 0) return FromWin32(status);
  return FAILED(typelib) ? SELFREG_E_TYPELIB : S_OK;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    quarvik::library::com::SetModule(instance);
    ::DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllRegisterServer() { return Register(/*per_user=*/false); }

STDAPI DllUnregisterServer() { return Unregister(/*per_user=*/false); }

// regsvr32 /i[:user] (with /n: without DllRegisterServer first). "user"
// registers for the current user only, under the user's classes key
// (HKEY_CURRENT_USER, Software\Classes); no text, or "machine", registers
// for every user.
STDAPI DllInstall(BOOL install, LPCWSTR command_line) {
  const std::wstring scope = command_line == nullptr ? L"" : command_line;
  if (_wcsicmp(scope.c_str(), L"user") == 0) {
    HRESULT result = S_OK;
    {
      PerUserClasses user;
      if (!user.ok()) return E_ACCESSDENIED;
      if (install) return Register(/*per_user=*/true);
      result = Unregister(/*per_user=*/true);
      // The keys registration made to hold ours go too once they hold
      // nothing.
      for (const wchar_t* parent : {L"CLSID", L"Interface", L"TypeLib"}) {
        DeleteIfEmpty(HKEY_CLASSES_ROOT, parent);
      }
    }
    DeleteIfEmpty(HKEY_CURRENT_USER, L"Software\\Classes");
    return result;
  }
  if (scope.empty() || _wcsicmp(scope.c_str(), L"machine") == 0) {
    return install ? DllRegisterServer() : DllUnregisterServer();
  }
  return E_INVALIDARG;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  wchar_t text[64] = {};
  if (::StringFromGUID2(clsid, text, 64) == 0) return CLASS_E_CLASSNOTAVAILABLE;
  const quarvik::library::ClassInfo* info = quarvik::library::FindClassByClsid(
      quarvik::platform::win32::WideToUtf8(text));
  if (info == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  return quarvik::library::com::GetClassObjectOf(*info, iid, result);
}

STDAPI DllCanUnloadNow() {
  return quarvik::library::com::ServerLocks() == 0 &&
                 quarvik::library::LiveObjectCount() == 0
             ? S_OK
             : S_FALSE;
}

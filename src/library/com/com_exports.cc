// SPDX-License-Identifier: MIT
// The entry points of the COM in-process server, with the signatures COM
// calls them by (exported by Quarvik2005ArcGIS.def): self-registration of
// the classes and of the type library the server carries, class objects by
// class identifier, and whether the server may be unloaded.
#include "platform/win32/windows_lean.h"
//
#include <oleauto.h>
#include <olectl.h>

#include <string>

#include "library/classes.h"
#include "library/com/class_object.h"
#include "library/com/com_support.h"
#include "library/com_object.h"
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

// Registers the type library with the system: its key under TypeLib and the
// keys of the interfaces it describes.
HRESULT RegisterOwnTypeLibrary() {
  Ref<ITypeLib> library;
  HRESULT hr = quarvik::library::com::LoadOwnTypeLibrary(library.Out());
  if (FAILED(hr)) return hr;
  std::wstring path = ModulePath();
  std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  return ::RegisterTypeLib(library.get(), path.data(), folder.data());
}

HRESULT UnregisterOwnTypeLibrary() {
  Ref<ITypeLib> library;
  HRESULT hr = quarvik::library::com::LoadOwnTypeLibrary(library.Out());
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  hr = library->GetLibAttr(&attributes);
  if (FAILED(hr)) return hr;
  hr = ::UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum,
                           attributes->wMinorVerNum, attributes->lcid,
                           attributes->syskind);
  library->ReleaseTLibAttr(attributes);
  // A library that is not registered leaves nothing to remove.
  return hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_LIBNOTREGISTERED ? S_OK
                                                                      : hr;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    quarvik::library::com::SetModule(instance);
    ::DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllRegisterServer() {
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
  const HRESULT typelib = RegisterOwnTypeLibrary();
  return FAILED(typelib) ? SELFREG_E_TYPELIB : S_OK;
}

STDAPI DllUnregisterServer() {
  int32_t status = 0;
  const HRESULT made = quarvik::library::com::Guarded([&] {
    status = quarvik::library::UnregisterClasses(
        *quarvik::library::TheLibrary().env, quarvik::library::ClassTable());
  });
  if (FAILED(made)) return SELFREG_E_CLASS;
  const HRESULT typelib = UnregisterOwnTypeLibrary();
  if (status != 0) return FromWin32(status);
  return FAILED(typelib) ? SELFREG_E_TYPELIB : S_OK;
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

// SPDX-License-Identifier: MIT
#include "library/com/com_support.h"

#include <oleauto.h>

#include <atomic>
#include <mutex>

#include "platform/win32/wide_text.h"

namespace quarvik::library::com {
namespace {

// Holds the server's module handle and lock count, and turns texts, errors and type information
// into the forms COM callers expect. SetModule has to run first: ModulePath asks for the path of
// that handle, and LoadOwnTypeLibrary, and through it TypeInfoOf, opens the file at that path.
// Errors travel through the thread's error object, which ReportError sets and AsDispatchResult
// copies into an EXCEPINFO.
HMODULE g_module = nullptr;
std::atomic<long> g_locks{0};

}  // namespace

HMODULE Module() { return g_module; }
void SetModule(HMODULE module) { g_module = module; }

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = ::GetModuleFileNameW(g_module, path.data(),
                                           static_cast<DWORD>(path.size()));
    if (got == 0) return {};
    // A path that was cut short comes back with a count equal to the buffer size, so only a
    // smaller count means a whole path. Otherwise the buffer doubles, from 260 to 520 characters
    // and so on.
    if (got < path.size()) {
      path.resize(got);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

void LockServer(bool lock) {
  if (lock) {
    ++g_locks;
  } else {
    --g_locks;
  }
}
long ServerLocks() { return g_locks.load(); }

BSTR NewBstr(std::string_view utf8) {
  const std::wstring wide = platform::win32::Utf8ToWideLossy(utf8);
  // The length is passed along, so a zero character inside the text does not end it.
  return ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string BstrToUtf8(BSTR text) {
  if (text == nullptr) return {};
  return platform::win32::WideToUtf8(
      std::wstring_view(text, ::SysStringLen(text)));
}

HRESULT ReportError(int32_t number, std::string_view source,
                    std::string_view description) {
  // A negative number already is a failure HRESULT. Any other keeps its low 16 bits: 13 becomes
  // 0x800A000D.
  const HRESULT result =
      number < 0 ? static_cast<HRESULT>(number)
                 : static_cast<HRESULT>(
                       0x800A0000u | (static_cast<uint32_t>(number) & 0xFFFF));
  Ref<ICreateErrorInfo> create;
  if (SUCCEEDED(::CreateErrorInfo(create.Out()))) {
    const std::wstring wide_source = platform::win32::Utf8ToWideLossy(
        source.empty() ? kErrorSource : source);
    const std::wstring wide_description =
        platform::win32::Utf8ToWideLossy(description);
    create->SetSource(const_cast<LPOLESTR>(wide_source.c_str()));
    create->SetDescription(const_cast<LPOLESTR>(wide_description.c_str()));
    create->SetGUID(GUID_NULL);
    Ref<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(
            IID_IErrorInfo, reinterpret_cast<void**>(info.Out())))) {
      ::SetErrorInfo(0, info.get());
    }
  }
  return result;
}

HRESULT AsDispatchResult(HRESULT result, EXCEPINFO* exception) {
  if (SUCCEEDED(result) || result == DISP_E_EXCEPTION || exception == nullptr) {
    return result;
  }
  // Invoke cleared the error object before the call: one there now is the
  // member's own.
  Ref<IErrorInfo> info;
  // Reading the error object also takes it off the thread. When there is none, the plain failure
  // goes back.
  if (::GetErrorInfo(0, info.Out()) != S_OK || !info) return result;
  *exception = EXCEPINFO{};
  info->GetSource(&exception->bstrSource);
  info->GetDescription(&exception->bstrDescription);
  exception->scode = result;
  // Put back for a client that asks for the error object as well.
  ::SetErrorInfo(0, info.get());
  return DISP_E_EXCEPTION;
}

HRESULT LoadOwnTypeLibrary(ITypeLib** library) {
  const std::wstring path = ModulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(::GetLastError());
  // REGKIND_NONE loads the library without writing to the registry.
  return ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, library);
}

ITypeInfo* TypeInfoOf(REFIID iid) {
  // The type library stays loaded with the server; each description is
  // asked for once per interface and kept.
  static std::mutex mutex;
  static ITypeLib* library = nullptr;
  std::lock_guard lock(mutex);
  // A failed load is not remembered, so the next call tries again.
  if (library == nullptr && FAILED(LoadOwnTypeLibrary(&library))) {
    library = nullptr;
    return nullptr;
  }
  ITypeInfo* info = nullptr;
  if (FAILED(library->GetTypeInfoOfGuid(iid, &info))) return nullptr;
  return info;  // the caller owns this reference
}

}  // namespace quarvik::library::com

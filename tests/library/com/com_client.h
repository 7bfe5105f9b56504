// SPDX-License-Identifier: MIT
// What the COM server's tests do as a client does: the server registered
// and removed by regsvr32, the classes part of the registry as reg exports
// it, objects created by programmatic identifier, texts as BSTRs.
#ifndef QUARVIK_TESTS_LIBRARY_COM_COM_CLIENT_H_
#define QUARVIK_TESTS_LIBRARY_COM_COM_CLIENT_H_

#include "platform/win32/windows_lean.h"
//
#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

#include "support/temp_dir.h"

namespace quarvik::testing {

// The server's path as Windows spells it.
const std::string& ComServerPath();

std::string Utf8(const wchar_t* text);
std::wstring Wide(std::string_view utf8);
// The text of `text`, which is freed.
std::string TakeBstr(BSTR text);

// regsvr32 /s with `options` ("/u", "/n /i:user", ...) on the server; its
// exit code.
int Regsvr32(const std::string& options);
inline int RegisterServer(bool unregister) {
  return Regsvr32(unregister ? "/u" : "");
}

// The machine's and the user's classes as reg exports them (in the view of
// this program's bits).
std::string ExportClasses(const TempDir& dir, const std::string& name);
// Each part alone: "HKLM\\Software\\Classes" or "HKCU\\Software\\Classes".
std::string ExportKey(const TempDir& dir, const std::string& key,
                      const std::string& name);

// Owns one reference of a COM object.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* adopted) : p_(adopted) {}
  ~ComRef() {
    if (p_ != nullptr) p_->Release();
  }
  ComRef(ComRef&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ComRef& operator=(ComRef&& other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** Out() { return &p_; }
  void** OutVoid() { return reinterpret_cast<void**>(&p_); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Invokes method `name` of `object` by late binding with one object
// argument; the failure's EXCEPINFO in `exception`.
HRESULT InvokeWithObject(IDispatch* object, const wchar_t* name,
                         IDispatch* argument, EXCEPINFO* exception);

// A single-threaded apartment for the test's thread.
class ComScope {
 public:
  explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED) {
    ::CoInitializeEx(nullptr, model);
  }
  ~ComScope() { ::CoUninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

template <class T>
T* CreateByProgId(std::string_view prog_id, REFIID iid, HRESULT* result) {
  CLSID clsid{};
  *result = ::CLSIDFromProgID(Wide(prog_id).c_str(), &clsid);
  if (FAILED(*result)) return nullptr;
  T* object = nullptr;
  *result = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                               reinterpret_cast<void**>(&object));
  return object;
}

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_LIBRARY_COM_COM_CLIENT_H_

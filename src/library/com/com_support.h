// SPDX-License-Identifier: MIT
// What every part of the COM server shares: the module, texts as BSTRs, the
// run-time error turned into an HRESULT with its error object, owned COM
// references, and the type library the server carries as a resource.
#ifndef QUARVIK_LIBRARY_COM_COM_SUPPORT_H_
#define QUARVIK_LIBRARY_COM_COM_SUPPORT_H_

#include "platform/win32/windows_lean.h"
//
#include <oaidl.h>
#include <objbase.h>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace quarvik::library::com {

// The source of an error that names none of its own.
inline constexpr std::string_view kErrorSource = "Quarvik2005ArcGIS";

// The server's module handle (set by DllMain) and its path.
HMODULE Module();
void SetModule(HMODULE module);
std::wstring ModulePath();

// Objects and locks alive: while there are any, the server stays loaded.
void LockServer(bool lock);
long ServerLocks();

// A new BSTR holding `utf8`; nullptr when out of memory.
BSTR NewBstr(std::string_view utf8);
std::string BstrToUtf8(BSTR text);

// The HRESULT a run-time error goes back as: a host's HRESULT as it is, a
// catalogue number n as 0x800A0000 + n (the automation form a late-binding
// client reads back as n); the error object carries number, source and
// description.
HRESULT ReportError(int32_t number, std::string_view source,
                    std::string_view description);
// The result of a member invoked through IDispatch: a failure that left an
// error object goes back as DISP_E_EXCEPTION with that error in
// `exception`, as late-binding clients read it.
HRESULT AsDispatchResult(HRESULT result, EXCEPINFO* exception);
// Runs `body`, turning what it raises into the member's failure result.
template <class Body>
HRESULT Guarded(Body&& body) noexcept;

// Owns one reference of a COM interface.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* adopted) : p_(adopted) {}
  ~Ref() { Reset(); }
  Ref(const Ref& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T** Out() {
    Reset();
    return &p_;
  }
  // Adds a reference of its own.
  static Ref Share(T* p) {
    if (p != nullptr) p->AddRef();
    return Ref(p);
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The type description of interface `iid` in the server's type library;
// nullptr when the library or the interface cannot be read.
ITypeInfo* TypeInfoOf(REFIID iid);
// The server's type library, loaded from its own resource (one reference
// for the caller), or the failure.
HRESULT LoadOwnTypeLibrary(ITypeLib** library);

}  // namespace quarvik::library::com

#include "library/com/com_support_inl.h"

#endif  // QUARVIK_LIBRARY_COM_COM_SUPPORT_H_

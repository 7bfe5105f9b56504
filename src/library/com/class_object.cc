// SPDX-License-Identifier: MIT
#include "library/com/class_object.h"

#include <atomic>
#include <new>

#include "library/com/com_support.h"
#include "library/com/server_object.h"
#include "platform/win32/wide_text.h"

namespace quarvik::library::com {
namespace {

// Serves COM class factories for the library's classes. GetClassObjectOf makes a ClassObject,
// whose CreateInstance builds the library object and wraps it in a ServerObject under the class's
// CLSID. Each live ClassObject holds one server lock from constructor to destructor.
class ClassObject : public IClassFactory {
 public:
  explicit ClassObject(const ClassInfo& info) : info_(info) {
    LockServer(true);
  }
  virtual ~ClassObject() { LockServer(false); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
      return E_NOINTERFACE;
    }
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Keeps the decremented value in a local, because after `delete this` the member can no longer
    // be read.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid,
                                           void** result) override {
    if (result == nullptr) return E_POINTER;
    *result = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    host::ComPtr<host::IUnknown> object;
    const HRESULT made = Guarded([&] { object = info_.create(TheLibrary()); });
    if (FAILED(made)) return made;
    CLSID clsid{};
    const std::wstring text = platform::win32::Utf8ToWideLossy(info_.clsid);
    // The class table holds the identifier as text, so it is parsed at each call; text that does
    // not parse gives E_UNEXPECTED.
    if (FAILED(::CLSIDFromString(text.c_str(), &clsid))) return E_UNEXPECTED;
    return ServerObject::Create(std::move(object), clsid, iid, result);
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    // The qualifier is needed: a plain LockServer would name this member and recurse without end.
    com::LockServer(lock != FALSE);
    return S_OK;
  }

 private:
  const ClassInfo& info_;
  // Starts at 1, the creator's own reference.
  std::atomic<ULONG> references_{1};
};

}  // namespace

HRESULT GetClassObjectOf(const ClassInfo& info, REFIID iid, void** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  ClassObject* object = new (std::nothrow) ClassObject(info);
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(iid, result);
  // On success the count has gone from 1 to 2 and returns to 1, the caller's. On a refused
  // interface it drops to 0 and the object deletes itself.
  object->Release();
  return hr;
}

}  // namespace quarvik::library::com

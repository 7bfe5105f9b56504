// SPDX-License-Identifier: MIT
// The COM object of one object of the library: the library's object keeps
// its behaviour; this object gives it the dual interfaces of the type
// library, one facet per interface the library's object offers (its own
// interface first), error objects for failures, and one IDispatch that
// reaches every member of every facet by name, so late-binding clients
// (scripts, VBA) can call all of them.
#ifndef QUARVIK_LIBRARY_COM_SERVER_OBJECT_H_
#define QUARVIK_LIBRARY_COM_SERVER_OBJECT_H_

#include "platform/win32/windows_lean.h"
//
#include <oaidl.h>

#include <atomic>
#include <memory>
#include <vector>

#include "host/component.h"
#include "library/com/host_bridge.h"

namespace quarvik::library::com {

class ServerObject : public IDispatch,
                     public ISupportErrorInfo,
                     public IQuarvikLibraryObject {
 public:
  // A COM object for `object` (one reference for the caller in *result), as
  // interface `iid`; E_NOINTERFACE leaves nothing behind.
  static HRESULT Create(host::ComPtr<host::IUnknown> object, REFIID iid,
                        void** result);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch over all facets
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale,
                                        ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names,
                                          UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale,
                                   WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* bad_argument) override;

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

  // IQuarvikLibraryObject
  host::IUnknown* STDMETHODCALLTYPE LibraryObject() override {
    return object_.get();
  }

  // One interface of the type library on the library's object.
  struct Facet {
    IID iid;
    IDispatch* dispatch;          // the facet as its interface
    ITypeInfo* type_info;         // owned by the facet
    std::shared_ptr<void> owner;  // the facet object
  };

 private:
  explicit ServerObject(host::ComPtr<host::IUnknown> object);
  ~ServerObject();

  std::atomic<ULONG> references_{1};
  host::ComPtr<host::IUnknown> object_;
  std::vector<Facet> facets_;
};

}  // namespace quarvik::library::com

#endif  // QUARVIK_LIBRARY_COM_SERVER_OBJECT_H_

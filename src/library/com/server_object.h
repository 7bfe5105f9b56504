// SPDX-License-Identifier: MIT
// The COM object of one object of the library: the library's object keeps
// its behaviour; this object gives it the dual interfaces of the type
// library, one facet per interface the library's object offers (its own
// interface first: the class's default interface, which has every member of
// the class), error objects for failures, the class's type information, and
// the window of a dialog command's dialog.
#ifndef QUARVIK_LIBRARY_COM_SERVER_OBJECT_H_
#define QUARVIK_LIBRARY_COM_SERVER_OBJECT_H_

#include "platform/win32/windows_lean.h"
//
#include <oaidl.h>
#include <ocidl.h>

#include <atomic>
#include <memory>
#include <vector>

#include "host/component.h"
#include "library/com/dialog_window.h"
#include "library/com/host_bridge.h"

namespace quarvik::library::com {

class ServerObject final : public IDispatch,
                           public ISupportErrorInfo,
                           public IProvideClassInfo,
                           public IQuarvikLibraryObject {
 public:
  // A COM object of class `clsid` for `object` (one reference for the
  // caller in *result), as interface `iid`; E_NOINTERFACE leaves nothing
  // behind.
  static HRESULT Create(host::ComPtr<host::IUnknown> object, REFCLSID clsid,
                        REFIID iid, void** result);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch: the default interface's.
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

  // IProvideClassInfo: the class's description in the type library.
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;

  // IQuarvikLibraryObject
  host::IUnknown* STDMETHODCALLTYPE LibraryObject() override {
    return object_.get();
  }

  // The object's IUnknown, as its facets hand it on.
  IUnknown* Outer() { return static_cast<IDispatch*>(this); }

  // Shows the dialog of a dialog command as its window (made at the first
  // call, brought to the front while it is open); nothing for any other
  // object.
  void ShowDialogWindow();

  // One interface of the type library on the library's object.
  struct Facet {
    IID iid;
    IDispatch* dispatch;          // the facet as its interface
    ITypeInfo* type_info;         // owned by the facet
    std::shared_ptr<void> owner;  // the facet object
  };

 private:
  ServerObject(host::ComPtr<host::IUnknown> object, REFCLSID clsid);
  ~ServerObject();

  // The default interface's facet; nullptr when it has no type information.
  const Facet* Default() const;

  std::atomic<ULONG> references_{1};
  CLSID clsid_;
  host::ComPtr<host::IUnknown> object_;
  std::vector<Facet> facets_;
  std::unique_ptr<DialogWindow> window_;
};

}  // namespace quarvik::library::com

#endif  // QUARVIK_LIBRARY_COM_SERVER_OBJECT_H_

// SPDX-License-Identifier: MIT
// Host objects that a COM host hands the library, reached by late binding:
// an application object (OnCreate's hook) whose members the commands call
// by name, and the item definitions a toolbar and a menu fill in. An object
// of this server handed back by the host (the extension the application
// finds) is recognised and given to the library as itself.
#ifndef QUARVIK_LIBRARY_COM_HOST_BRIDGE_H_
#define QUARVIK_LIBRARY_COM_HOST_BRIDGE_H_

#include "platform/win32/windows_lean.h"
//
#include <oaidl.h>

#include <memory>

#include "host/host.h"
#include "library/com/com_support.h"
#include "library/com/quarvik2005arcgis.h"

namespace quarvik::library::com {

// The interface by which the server knows its own objects.
extern const IID IID_IQuarvikLibraryObject;
struct IQuarvikLibraryObject : public IUnknown {
  // The library's object behind this COM object (no reference added).
  virtual host::IUnknown* STDMETHODCALLTYPE LibraryObject() = 0;
};

// What a host object given by COM keeps: its dispatch interface.
class DispatchObject {
 public:
  explicit DispatchObject(IDispatch* dispatch);
  virtual ~DispatchObject() = default;
  IDispatch* dispatch() const { return dispatch_.get(); }

 private:
  Ref<IDispatch> dispatch_;
};

// A host object known only by its dispatch interface.
class DispatchHostObject : public host::IHostObject, public DispatchObject {
 public:
  using DispatchObject::DispatchObject;
};

// The host object for a hook, a feature or a selection set given by COM;
// empty for nullptr.
std::shared_ptr<host::IHostObject> HostObjectOf(IDispatch* object);
// The application object of a hook: its members are called by name
// (Document, StatusMessage, SetStatusMessage, FindExtensionByProgId).
std::shared_ptr<host::IHostObject> HostApplicationOf(IDispatch* hook);

// The host's item definition; a refused identifier raises the host's
// failure as a run-time error.
class ComItemDef : public host::IItemDef {
 public:
  explicit ComItemDef(::IItemDef* item_def) : item_def_(item_def) {}
  void SetId(std::string_view prog_id) override;

 private:
  ::IItemDef* item_def_;
};

// Raises the failure `result` of a call into the host, with the error
// object the host left (number, source, description).
[[noreturn]] void RaiseHostFailure(HRESULT result,
                                   const EXCEPINFO* exception = nullptr);

}  // namespace quarvik::library::com

#endif  // QUARVIK_LIBRARY_COM_HOST_BRIDGE_H_

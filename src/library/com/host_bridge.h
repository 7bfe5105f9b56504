// SPDX-License-Identifier: MIT
// The host's objects as a COM host hands them to the library: IDispatch
// objects whose members are called by name (late binding), each taken as
// the host interfaces of host/host.h whose members it answers to. Every
// object a member returns is taken the same way, so the chain goes on from
// the application to its document, map, layers, feature classes, cursors,
// features and geometries. The names, arguments and results are the
// contract in docs/com-host-object-model.md.
//
// An object of this server handed back by the host (the extension the
// application finds) is recognised and given to the library as itself.
#ifndef QUARVIK_LIBRARY_COM_HOST_BRIDGE_H_
#define QUARVIK_LIBRARY_COM_HOST_BRIDGE_H_

#include "platform/win32/windows_lean.h"
//
#include <oaidl.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "library/com/com_support.h"
#include "library/com/com_variant.h"
#include "library/com/quarvik2005arcgis.h"

namespace quarvik::library::com {

// The interface by which the server knows its own objects.
extern const IID IID_IQuarvikLibraryObject;
struct IQuarvikLibraryObject : public IUnknown {
  // The library's object behind this COM object (no reference added).
  virtual host::IUnknown* STDMETHODCALLTYPE LibraryObject() = 0;
};

// A host object given by COM: its dispatch interface (one reference), and
// the dispatch identifiers of the members asked for so far.
class DispatchObject {
 public:
  explicit DispatchObject(IDispatch* dispatch);
  virtual ~DispatchObject();
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  IDispatch* dispatch() const { return dispatch_.get(); }

  // True when the object knows every one of `names`.
  bool Answers(std::initializer_list<const wchar_t*> names) const;

  // Reads property `name` or calls it as a function, with `args` in their
  // written order; a member the object does not know raises error 438, a
  // failing one the host's error.
  template <class... Args>
  ComVariant Get(const wchar_t* name, Args&&... args) const {
    return Invoke(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                  Arguments(std::forward<Args>(args)...));
  }
  // Calls method `name`; its result, if any, is let go.
  template <class... Args>
  void Call(const wchar_t* name, Args&&... args) const {
    Invoke(name, DISPATCH_METHOD, Arguments(std::forward<Args>(args)...));
  }

 protected:
  // For the parts of a composite host object: the composite sets the
  // interface.
  DispatchObject() = default;

 private:
  template <class... Args>
  static std::vector<ComVariant> Arguments(Args&&... args) {
    std::vector<ComVariant> list;
    list.reserve(sizeof...(args));
    (list.push_back(std::forward<Args>(args)), ...);
    return list;
  }
  ComVariant Invoke(const wchar_t* name, WORD flags,
                    std::vector<ComVariant> args) const;
  // The identifier of `name`; false when the object does not know it.
  bool IdOf(const wchar_t* name, DISPID* id) const;

  Ref<IDispatch> dispatch_;
  mutable std::vector<std::pair<std::wstring, DISPID>> ids_;
};

// The host objects the library is handed through COM; each is empty for
// nullptr. The application is an IApplication whatever it answers to (a
// member it lacks fails when it is called); a selection set and a feature
// are taken as such only when they answer to their members.
std::shared_ptr<host::IHostObject> HostApplicationOf(IDispatch* hook);
std::shared_ptr<host::IHostObject> SelectionSetOf(IDispatch* object);
std::shared_ptr<host::IHostObject> FeatureOf(IDispatch* object);

// The dispatch interface of a host object that came through COM, with one
// reference for the caller; nullptr for an empty one. Any other object
// raises error 13.
Ref<IDispatch> DispatchOf(const std::shared_ptr<host::IHostObject>& object);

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

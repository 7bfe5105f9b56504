// SPDX-License-Identifier: MIT
// The COM test host's objects: IDispatch objects whose members are C++
// functions, called by name as a late-binding client (the library) calls
// them, with the host's failures as exceptions (EXCEPINFO) and a member
// that can be made to fail. HostDispatch gives a host object of the host
// double as such an object, with the members of the COM host object model
// (docs/com-host-object-model.md) for each host interface it offers; every
// object a member returns is given the same way, and an object the library
// hands back is the host object it came from.
#ifndef QUARVIK_TESTS_COM_HOST_SCRIPT_OBJECT_H_
#define QUARVIK_TESTS_COM_HOST_SCRIPT_OBJECT_H_

#include "platform/win32/windows_lean.h"
//
#include <oaidl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "library/com/com_client.h"
#include "platform/error.h"

namespace quarvik::testing {

// A member's arguments in their written order.
class Arguments {
 public:
  explicit Arguments(const DISPPARAMS* params);
  size_t size() const { return values_.size(); }
  int32_t Long(size_t index) const;
  double Double(size_t index) const;
  bool Bool(size_t index) const;
  std::string Text(size_t index) const;
  IDispatch* Object(size_t index) const;  // no reference added
  const VARIANT& Raw(size_t index) const;

 private:
  std::vector<const VARIANT*> values_;
};

// Results.
void SetLong(VARIANT* result, int32_t value);
void SetDouble(VARIANT* result, double value);
void SetBool(VARIANT* result, bool value);
void SetText(VARIANT* result, std::string_view utf8);
void SetObject(VARIANT* result, IDispatch* object);  // adds a reference
void SetValue(VARIANT* result, const platform::Variant& value);

class ScriptObject : public IDispatch {
 public:
  using Member = std::function<void(const Arguments&, VARIANT* result)>;

  // A new object with one reference for the caller; it keeps `host` (the
  // host object it stands for, may be empty).
  static ScriptObject* Make(std::shared_ptr<host::IHostObject> host = {});

  // Adds member `name`, or replaces the one of that name.
  void Set(const std::wstring& name, Member member);
  // Member `name` fails from now on with `error`.
  void Fail(const std::wstring& name, platform::RuntimeError error);
  const std::shared_ptr<host::IHostObject>& host() const { return host_; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch: members by name, letter case ignored; no type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count,
                                          LCID, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags,
                                   DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT*) override;

 private:
  explicit ScriptObject(std::shared_ptr<host::IHostObject> host)
      : host_(std::move(host)) {}
  virtual ~ScriptObject() = default;

  struct Entry {
    std::wstring name;
    Member member;
    std::shared_ptr<platform::RuntimeError> failure;
  };
  std::atomic<ULONG> references_{1};
  std::shared_ptr<host::IHostObject> host_;
  std::vector<Entry> members_;
};

// `object` as an IDispatch object of the test host (one reference for the
// caller); nullptr for an empty object.
ComRef<ScriptObject> HostDispatch(
    const std::shared_ptr<host::IHostObject>& object);
// The host object behind an object of the test host; empty for nullptr or
// any other object.
std::shared_ptr<host::IHostObject> HostObjectOf(IDispatch* object);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_COM_HOST_SCRIPT_OBJECT_H_

// SPDX-License-Identifier: MIT
// Creating the library's classes the way the desktop GIS does: a
// programmatic identifier is looked up in the store's classes root (its
// class identifier, then the library serving it); that library is loaded
// once per session and asked for the class object, which makes the object.
// A class the store does not register is taken from the session's own
// library: the one the store registers for the anchor class, else the
// fallback (the command line's built library; none for the QGIS plug-in).
//
// Errors: LoadError (component_library.h) for a library that cannot be
// used; a class's construction failing raises its platform::RuntimeError.
#ifndef QUARVIK_CLIENT_COMPONENT_LOADER_H_
#define QUARVIK_CLIENT_COMPONENT_LOADER_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "client/component_library.h"
#include "host/component.h"
#include "platform/env.h"

namespace quarvik::client {

class ComponentLoader {
 public:
  // Chooses and loads the session's library: the one the store registers
  // for `anchor_prog_id`, else `fallback_path` when it is not empty.
  // `store_path` names the store in messages. Raises LoadError
  // (kNotRegistered when there is neither).
  ComponentLoader(platform::Env& env, std::string_view anchor_prog_id,
                  std::string store_path, std::string fallback_path = {});
  ~ComponentLoader();
  ComponentLoader(const ComponentLoader&) = delete;
  ComponentLoader& operator=(const ComponentLoader&) = delete;

  ComponentLibrary& library() { return *primary_; }

  // A new object of `prog_id`, or nullptr when no library has the class.
  host::ComPtr<host::IUnknown> TryCreate(std::string_view prog_id);
  // As TryCreate, but a missing class raises LoadError (kNoSuchClass).
  host::ComPtr<host::IUnknown> Create(std::string_view prog_id);
  // The library TryCreate makes `prog_id`'s objects with (loading it): the
  // one that knows the picture handles those objects give.
  ComponentLibrary& LibraryFor(std::string_view prog_id);

 private:
  ComponentLibrary& Load(const std::string& path);

  platform::Env& env_;
  std::string store_path_;
  std::map<std::string, std::unique_ptr<ComponentLibrary>> libraries_;
  ComponentLibrary* primary_ = nullptr;
};

}  // namespace quarvik::client

#endif  // QUARVIK_CLIENT_COMPONENT_LOADER_H_

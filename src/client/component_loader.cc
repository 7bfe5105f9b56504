// SPDX-License-Identifier: MIT
#include "client/component_loader.h"

#include <optional>

#include "client/registration.h"

namespace quarvik::client {

ComponentLoader::ComponentLoader(platform::Env& env,
                                 std::string_view anchor_prog_id,
                                 std::string store_path,
                                 std::string fallback_path)
    : env_(env), store_path_(std::move(store_path)) {
  std::string path;
  // A registration wins outright: if its library cannot be loaded, Load raises and the fallback is
  // not tried.
  if (std::optional<Registration> registration =
          FindRegistration(env_, anchor_prog_id)) {
    path = registration->library_path;
  } else if (!fallback_path.empty()) {
    path = std::move(fallback_path);
  } else {
    throw LoadError({LoadFailure::Cause::kNotRegistered, store_path_,
                     std::string(anchor_prog_id)});
  }
  // The pointer stays good while other libraries are added: the map owns each one through a
  // unique_ptr, and nothing is erased from it.
  primary_ = &Load(path);
}

// The objects made are the caller's and gone by now; the libraries go in
// any order.
ComponentLoader::~ComponentLoader() = default;

// Libraries are kept by the exact path text, so two spellings of one path make two entries. When
// loading raises, nothing has been stored, and the next call tries again.
ComponentLibrary& ComponentLoader::Load(const std::string& path) {
  auto found = libraries_.find(path);
  if (found != libraries_.end()) return *found->second;
  return *libraries_.emplace(path, ComponentLibrary::Load(env_, path))
              .first->second;
}

host::ComPtr<host::IUnknown> ComponentLoader::TryCreate(
    std::string_view prog_id) {
  if (std::optional<Registration> registration =
          FindRegistration(env_, prog_id)) {
    // A null object from the registered library is returned as it is; the session's own library is
    // not asked as well.
    return Load(registration->library_path).Create(registration->clsid);
  }
  const std::string clsid = primary_->ClassIdOf(prog_id);
  if (clsid.empty()) return nullptr;
  return primary_->Create(clsid);
}

host::ComPtr<host::IUnknown> ComponentLoader::Create(std::string_view prog_id) {
  host::ComPtr<host::IUnknown> object = TryCreate(prog_id);
  if (!object) {
    throw LoadError({LoadFailure::Cause::kNoSuchClass, primary_->path(),
                     std::string(prog_id)});
  }
  return object;
}

// Has to choose as TryCreate does, or picture handles would go to the wrong library. It does not
// check that the primary library has the class.
ComponentLibrary& ComponentLoader::LibraryFor(std::string_view prog_id) {
  if (std::optional<Registration> registration =
          FindRegistration(env_, prog_id)) {
    return Load(registration->library_path);
  }
  return *primary_;
}

}  // namespace quarvik::client

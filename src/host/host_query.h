// SPDX-License-Identifier: MIT
// QueryHost: asking a host object for another of its interfaces; Required:
// using a host reference that may be empty.
#ifndef QUARVIK_HOST_HOST_QUERY_H_
#define QUARVIK_HOST_HOST_QUERY_H_

#include <memory>

#include "platform/error.h"

namespace quarvik::host {

template <class T, class U>
std::shared_ptr<T> QueryHost(const std::shared_ptr<U>& object) {
  auto result = std::dynamic_pointer_cast<T>(object);
  if (!result) {
    throw platform::RuntimeError::FromCatalogue(platform::kTypeMismatch);
  }
  return result;
}

// `object` itself; an empty reference raises error 91 ("Object variable or
// With block variable not set") instead of being followed.
template <class T>
const std::shared_ptr<T>& Required(const std::shared_ptr<T>& object) {
  if (!object) {
    throw platform::RuntimeError::FromCatalogue(platform::kObjectNotSet);
  }
  return object;
}

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_HOST_QUERY_H_

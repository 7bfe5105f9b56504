// QueryHost: asking a host object for another of its interfaces.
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

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_HOST_QUERY_H_

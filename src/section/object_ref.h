// Using a host reference that may be empty: an empty one raises the
// platform's "object variable not set" error (91) instead of being followed.
#ifndef QUARVIK_SECTION_OBJECT_REF_H_
#define QUARVIK_SECTION_OBJECT_REF_H_

#include <memory>

#include "platform/error.h"

namespace quarvik::section {

inline constexpr int32_t kObjectNotSet = 91;

// `object` itself; raises error 91 when it is empty.
template <class T>
const std::shared_ptr<T>& Required(const std::shared_ptr<T>& object) {
  if (!object) {
    throw platform::RuntimeError(
        kObjectNotSet, {}, "Object variable or With block variable not set");
  }
  return object;
}

}  // namespace quarvik::section

#endif  // QUARVIK_SECTION_OBJECT_REF_H_

// SPDX-License-Identifier: MIT
// NamedFields: a field list of names only, found without regard to letter
// case as the hosts find them. For what knows a layer's fields by name
// alone (a description of the layer, a test double).
#ifndef QUARVIK_HOST_NAMED_FIELDS_H_
#define QUARVIK_HOST_NAMED_FIELDS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "platform/text.h"

namespace quarvik::host {

class NamedFields : public IFields {
 public:
  explicit NamedFields(std::vector<std::string> names)
      : names_(std::move(names)) {}
  int32_t FieldCount() const override {
    return static_cast<int32_t>(names_.size());
  }
  std::string FieldName(int32_t index) const override {
    return names_.at(static_cast<size_t>(index));
  }
  int32_t FindField(std::string_view name) const override {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (platform::SameTextIgnoringCase(names_[i], name)) {
        return static_cast<int32_t>(i);
      }
    }
    return -1;
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_NAMED_FIELDS_H_

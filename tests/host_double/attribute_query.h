// SPDX-License-Identifier: MIT
// AttributeQuery: an attribute condition as the host double reads it, a
// layer's definition query or a search's where clause. It takes the SQL the
// scenes use: a field compared with a number or a 'text' (=, <>, !=, <, <=,
// >, >=), IS [NOT] NULL, NOT, AND, OR and parentheses; field names found
// through the layer's fields (letter case ignored, as every host does);
// keywords in any case. A comparison with a null value is not met, nor is
// its negation, as in SQL.
#ifndef QUARVIK_TESTS_HOST_DOUBLE_ATTRIBUTE_QUERY_H_
#define QUARVIK_TESTS_HOST_DOUBLE_ATTRIBUTE_QUERY_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "host/host.h"
#include "platform/value.h"

namespace quarvik::testing {

class AttributeQuery {
 public:
  // The value of the field at a position of `fields` for one row.
  using RowValues = std::function<platform::Variant(int32_t)>;
  struct Node;

  // `text` over `fields`; raises platform::RuntimeError naming what it
  // cannot read (a word out of place, a field `fields` lacks).
  static AttributeQuery Parse(std::string_view text,
                              const host::IFields& fields);

  // Whether the row meets the condition; comparing a number with a text
  // raises platform::RuntimeError.
  bool Matches(const RowValues& row) const;

 private:
  explicit AttributeQuery(std::shared_ptr<const Node> root)
      : root_(std::move(root)) {}
  std::shared_ptr<const Node> root_;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_HOST_DOUBLE_ATTRIBUTE_QUERY_H_

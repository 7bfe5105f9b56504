// SPDX-License-Identifier: MIT
// The host double's attribute conditions: what a definition query or a
// where clause takes of one row, SQL's nulls, and what it cannot read.
#include "attribute_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/named_fields.h"
#include "platform/error.h"

namespace quarvik::testing {
namespace {

// FID 7, Shape, depth 15, bor 'B''2', note null, Straße 'Sydvej'.
host::NamedFields Fields() {
  return host::NamedFields({"FID", "Shape", "depth", "bor", "note", "Straße"});
}

platform::Variant Value(int32_t field) {
  switch (field) {
    case 0:
      return int32_t{7};
    case 1:
      return platform::ObjectRef{};
    case 2:
      return int64_t{15};
    case 3:
      return std::string("B'2");
    case 4:
      return platform::Null{};
    default:
      return std::string("Sydvej");
  }
}

bool Matches(const char* condition) {
  return AttributeQuery::Parse(condition, Fields()).Matches(Value);
}

TEST(AttributeQuery, ComparesFieldsWithNumbersAndTexts) {
  const struct {
    const char* condition;
    bool met;
  } cases[] = {
      {"depth > 10", true},
      {"depth > 15", false},
      {"depth >= 15", true},
      {"DEPTH <= 14.5", false},
      {"depth <> 15", false},
      {"depth != -3", true},
      {"fid = 7", true},
      {"bor = 'B''2'", true},
      {"bor < 'C'", true},
      {"\"STRAßE\" = 'Sydvej'", true},
      {"depth > 10 AND bor = 'B1'", false},
      {"depth > 20 or bor = 'B''2'", true},
      {"NOT (depth > 20)", true},
      {"not depth > 10 and fid = 7", false},
      {"(depth < 5 OR fid = 7) AND NOT bor = 'x'", true},
      // A comparison with a null is neither met nor its negation.
      {"note = 'x'", false},
      {"NOT note = 'x'", false},
      {"note = 'x' OR depth = 15", true},
      {"NOT (note = 'x' AND depth = 16)", true},
      {"note IS NULL", true},
      {"note is not null", false},
      {"depth IS NOT NULL", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Matches(c.condition), c.met) << c.condition;
  }
}

TEST(AttributeQuery, WhatItCannotReadFailsNamingTheCondition) {
  for (const char* condition :
       {"", "depth", "depth >", "depth > 'x", "nothing = 1", "depth = 1 AND",
        "(depth = 1", "depth = 1)", "depth == 1", "depth = 1x", "note IS 3"}) {
    try {
      AttributeQuery::Parse(condition, Fields());
      ADD_FAILURE() << "read: " << condition;
    } catch (const platform::RuntimeError& error) {
      EXPECT_NE(error.description().find(std::string("\"") + condition + "\""),
                std::string::npos)
          << error.description();
    }
  }
  // A number compared with a text is a failure of the row, as in a host.
  EXPECT_THROW(Matches("depth = 'B1'"), platform::RuntimeError);
  EXPECT_THROW(Matches("shape = 1"), platform::RuntimeError);
}

}  // namespace
}  // namespace quarvik::testing

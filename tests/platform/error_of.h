// SPDX-License-Identifier: MIT
// What the platform tests ask of a call that may raise: the number of the
// run-time error it raised, 0 when it raised none.
#ifndef QUARVIK_TESTS_PLATFORM_ERROR_OF_H_
#define QUARVIK_TESTS_PLATFORM_ERROR_OF_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/error.h"

namespace quarvik::testing {

// Runs `call`; the number of the RuntimeError it raised, or 0. A raised error
// must carry its catalogue description.
inline int32_t ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.description(), platform::ErrorDescription(e.number()));
    return e.number();
  }
  return 0;
}

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_PLATFORM_ERROR_OF_H_

// SPDX-License-Identifier: MIT
// Waiting in a test for what another process does (a detached activator's
// report, a window, a receiver's log): how long a test is patient, and the
// wait itself. No test claims anything about the time taken; a wait ends
// as soon as what it waits for is there.
#ifndef QUARVIK_TESTS_SUPPORT_WAIT_H_
#define QUARVIK_TESTS_SUPPORT_WAIT_H_

#include <chrono>
#include <functional>
#include <string>

namespace quarvik::testing {

// Long enough for a process started on a machine running at a load of 60
// (the test machines do), short of CTest's limit for a test under Wine.
inline constexpr std::chrono::seconds kPatience{60};

// Asks `ready` until it answers true or `patience` has passed; true when it
// did.
bool WaitUntil(const std::function<bool()>& ready,
               std::chrono::milliseconds patience = kPatience);

// The file at `path` once it exists, read whole; "" when it never comes. For
// files their writer puts in place whole (written under another name and
// renamed or linked).
std::string WaitForWholeFile(const std::string& path);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_SUPPORT_WAIT_H_

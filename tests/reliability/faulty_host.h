// SPDX-License-Identifier: MIT
// A host that fails on demand: it wraps every object of another host (the
// application and everything reached from it) and counts each call made on
// any of them; the call whose number is set raises a host failure
// (0x80004005) instead of reaching the host. Objects handed back to the host
// (a shape, an element, a symbol) are unwrapped first, so the host under it
// sees only its own objects.
#ifndef QUARVIK_TESTS_RELIABILITY_FAULTY_HOST_H_
#define QUARVIK_TESTS_RELIABILITY_FAULTY_HOST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace quarvik::testing {

class HostFaults {
 public:
  // Makes call number `nth` (1-based, counted from now) fail; 0: none.
  void FailAt(int nth) {
    calls_ = 0;
    fail_at_ = nth;
    names_.clear();
  }
  int calls() const { return calls_; }
  // The names of the calls made since FailAt, in order.
  const std::vector<std::string>& names() const { return names_; }

  // Counts one call of `name`; raises when it is the one to fail.
  void Tick(const char* name);

 private:
  int calls_ = 0;
  int fail_at_ = 0;
  std::vector<std::string> names_;
};

// The application of `host` behind the wrapper; `faults` decides.
std::shared_ptr<host::IApplication> WrapApplication(
    std::shared_ptr<host::IApplication> host,
    std::shared_ptr<HostFaults> faults);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_RELIABILITY_FAULTY_HOST_H_

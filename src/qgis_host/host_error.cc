// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_host/host_error.h"

#include "platform/error.h"

namespace quarvik::qgis_host {

// Throws the host's run-time errors under one source name; the index variant only words its
// message and then goes through the general one.
void RaiseHostError(int32_t number, const std::string& description) {
  throw platform::RuntimeError(number, kHostErrorSource, description);
}

// Index 3 of 3 layers reads "The layer index 3 is outside the 3 layers".
void RaiseIndexError(const char* what, int64_t index, int64_t count) {
  RaiseHostError(kHostInvalidArgument,
                 std::string("The ") + what + " index " +
                     std::to_string(index) + " is outside the " +
                     std::to_string(count) + " " + what + "s");
}

}  // namespace quarvik::qgis_host

// SPDX-License-Identifier: MIT
#include "map_host/host_error.h"

#include <cpl_error.h>

#include "platform/error.h"

namespace quarvik::map_host {

// Throws host failures as the platform's run-time error. `RaiseGdalError` completes its
// description and then goes through `RaiseHostError`, so both carry the same source text.
void RaiseHostError(int32_t number, const std::string& description) {
  throw platform::RuntimeError(number, kHostErrorSource, description);
}

void RaiseGdalError(const std::string& what) {
  std::string description = what;
  const char* gdal_message = CPLGetLastErrorMsg();
  // With no GDAL message, `what` stands alone, without the colon.
  if (gdal_message != nullptr && *gdal_message != '\0') {
    description += ": ";
    description += gdal_message;
  }
  RaiseHostError(kHostFail, description);
}

}  // namespace quarvik::map_host

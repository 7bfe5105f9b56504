// SPDX-License-Identifier: GPL-2.0-or-later
// Failures of the QGIS host, raised as the platform's run-time error with a
// host result code, as the embedded host reports them.
#ifndef QUARVIK_QGIS_HOST_HOST_ERROR_H_
#define QUARVIK_QGIS_HOST_HOST_ERROR_H_

#include <cstdint>
#include <string>

namespace quarvik::qgis_host {

inline constexpr int32_t kHostFail = static_cast<int32_t>(0x80004005);
inline constexpr int32_t kHostInvalidArgument =
    static_cast<int32_t>(0x80070057);

inline constexpr const char* kHostErrorSource = "Quarvik2005 QGIS host";

// Raises platform::RuntimeError(number, kHostErrorSource, description).
[[noreturn]] void RaiseHostError(int32_t number,
                                 const std::string& description);

// Raises the invalid-argument error for an index outside 0..count-1.
[[noreturn]] void RaiseIndexError(const char* what, int64_t index,
                                  int64_t count);

}  // namespace quarvik::qgis_host

#endif  // QUARVIK_QGIS_HOST_HOST_ERROR_H_

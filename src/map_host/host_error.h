// SPDX-License-Identifier: MIT
// Failures of the embedded map host, raised as the platform's run-time error
// with a host result code, as a map host reports its failures to the
// component that called it.
#ifndef QUARVIK_MAP_HOST_HOST_ERROR_H_
#define QUARVIK_MAP_HOST_HOST_ERROR_H_

#include <cstdint>
#include <string>

namespace quarvik::map_host {

// Host result codes (signed 32-bit).
inline constexpr int32_t kHostFail = static_cast<int32_t>(0x80004005);
inline constexpr int32_t kHostInvalidArgument =
    static_cast<int32_t>(0x80070057);

// The source text of every host error.
inline constexpr const char* kHostErrorSource = "Quarvik2005 map host";

// Raises platform::RuntimeError(number, kHostErrorSource, description).
[[noreturn]] void RaiseHostError(int32_t number,
                                 const std::string& description);

// Raises kHostFail with `what` followed by GDAL's last error message, when
// it has one.
[[noreturn]] void RaiseGdalError(const std::string& what);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_HOST_ERROR_H_

// SPDX-License-Identifier: MIT
// Guarded: the one place where an exception becomes a failure result.
#ifndef QUARVIK_LIBRARY_COM_COM_SUPPORT_INL_H_
#define QUARVIK_LIBRARY_COM_COM_SUPPORT_INL_H_

#include <new>

#include "platform/error.h"

namespace quarvik::library::com {

// Runs a callable and turns whatever it throws into a failure HRESULT through ReportError, so that
// no C++ exception reaches a COM caller. The order of the handlers matters: std::exception would
// also catch std::bad_alloc, and number 7 (0x800A0007) would be lost.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    body();
    return S_OK;
  } catch (const platform::RuntimeError& error) {
    return ReportError(error.number(), error.source(), error.description());
  } catch (const std::bad_alloc&) {
    return ReportError(7, {}, "Out of memory");
  } catch (const std::exception& error) {
    return ReportError(static_cast<int32_t>(E_FAIL), {}, error.what());
  } catch (...) {
    return ReportError(static_cast<int32_t>(E_UNEXPECTED), {},
                       "Unexpected failure");
  }
}

}  // namespace quarvik::library::com

#endif  // QUARVIK_LIBRARY_COM_COM_SUPPORT_INL_H_

// SPDX-License-Identifier: MIT
// The build identity a host and the library compare at load. C++ objects,
// exceptions and standard-library types cross the boundary (entry_points.h),
// so two builds may be mixed only when they agree on the project version,
// the interface headers those objects are declared in, and the C++
// standard library with its ABI. The compiler itself is not part of it: a
// g++ and a clang build on one libstdc++ mix.
//
// Each side composes its identity at its own compile time from the
// fingerprint its build computed over the interface headers.
#ifndef QUARVIK_LIBRARY_BUILD_IDENTITY_H_
#define QUARVIK_LIBRARY_BUILD_IDENTITY_H_

#include <string>
#include <string_view>
#include <version>

namespace quarvik::library {

// The standard library and the ABI choices that change its types' layout.
inline std::string StandardLibraryIdentity() {
  std::string text;
#if defined(_LIBCPP_VERSION)
  text = "libc++ " + std::to_string(_LIBCPP_VERSION);
#if defined(_LIBCPP_ABI_VERSION)
  text += ", ABI " + std::to_string(_LIBCPP_ABI_VERSION);
#endif
#elif defined(__GLIBCXX__)
  text = "libstdc++ " + std::to_string(__GLIBCXX__);
#if defined(_GLIBCXX_USE_CXX11_ABI) && _GLIBCXX_USE_CXX11_ABI
  text += ", C++11 ABI";
#else
  text += ", old ABI";
#endif
#if defined(_GLIBCXX_DEBUG)
  text += ", debug containers";
#endif
#elif defined(_MSC_VER)
  text = "MSVC STL " + std::to_string(_MSC_VER);
#else
  text = "unknown standard library";
#endif
  return text;
}

// "VERSION; interface FINGERPRINT; STANDARD LIBRARY": one line, compared as
// a whole.
inline std::string ComposeBuildIdentity(std::string_view version,
                                        std::string_view fingerprint) {
  return std::string(version) + "; interface " + std::string(fingerprint) +
         "; " + StandardLibraryIdentity();
}

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_BUILD_IDENTITY_H_

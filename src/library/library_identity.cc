// SPDX-License-Identifier: MIT
// This library's build identity, composed where it is compiled: the build
// gives this file alone the version and the interface fingerprint.
#include "library/build_identity.h"
#include "library/library.h"

namespace quarvik::library {

const std::string& LibraryBuildIdentity() {
  static const std::string identity =
      ComposeBuildIdentity(QUARVIK_VERSION_TEXT, QUARVIK_INTERFACE_FINGERPRINT);
  return identity;
}

}  // namespace quarvik::library

// SPDX-License-Identifier: MIT
// What the loaded library shares across its objects: the actions' context
// (the platform it runs on and the install location), and how each of its
// public classes is registered and created.
#ifndef QUARVIK_LIBRARY_LIBRARY_H_
#define QUARVIK_LIBRARY_LIBRARY_H_

#include <string>
#include <string_view>

#include "hand_off/action_context.h"
#include "host/component.h"
#include "platform/env.h"

namespace quarvik::library {

// The context of the loaded library. Its platform is the one the host
// attached (QuarvikAttachPlatform), else the default platform of the machine
// (platform::Env::Default()).
hand_off::ActionContext& TheLibrary();

// Makes `env` the platform of the library (the host's, kept by the host for
// as long as the library uses it); nullptr returns to the default one.
void AttachPlatform(platform::Env* env);

// This library's build identity (build_identity.h), as the build that
// compiled it composed it (library_identity.cc, in the shared library only).
const std::string& LibraryBuildIdentity();

// A public class of the library: how it is registered and created.
struct ClassInfo {
  std::string_view prog_id;  // "Quarvik2005ArcGIS.clsMorvaneExt"
  std::string_view clsid;    // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
  // A new object with one reference for the caller.
  host::ComPtr<host::IUnknown> (*create)(hand_off::ActionContext& library);
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_LIBRARY_H_

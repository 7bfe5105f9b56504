// What the loaded library shares across its objects: the platform it runs on
// and the install location, empty until the first action locates it.
#ifndef QUARVIK_ARCMAP_LIBRARY_H_
#define QUARVIK_ARCMAP_LIBRARY_H_

#include <string_view>

#include "arcmap/component.h"
#include "hand_off/install.h"
#include "platform/env.h"

namespace quarvik::arcmap {

struct LibraryContext {
  platform::Env* env = nullptr;
  hand_off::InstallLocation location;
};

// The context of the loaded library. Its platform is the one the host
// attached (QuarvikAttachPlatform), else the library's own POSIX platform.
LibraryContext& TheLibrary();

// Makes `env` the platform of the library (the host's, kept by the host for
// as long as the library uses it); nullptr returns to the library's own.
void AttachPlatform(platform::Env* env);

// A public class of the library: how it is registered and created.
struct ClassInfo {
  std::string_view prog_id;  // "Quarvik2005ArcGIS.clsMorvaneExt"
  std::string_view clsid;    // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
  // A new object with one reference for the caller.
  ComPtr<IUnknown> (*create)(LibraryContext& library);
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_LIBRARY_H_

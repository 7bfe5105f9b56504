// SPDX-License-Identifier: MIT
// What the settings store's classes root registers for a programmatic
// identifier: its class identifier and the library serving it, read through
// the one registry read (platform/registry_read.h).
#ifndef QUARVIK_CLIENT_REGISTRATION_H_
#define QUARVIK_CLIENT_REGISTRATION_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace quarvik::client {

struct Registration {
  std::string clsid;
  std::string library_path;
};

// The registration of `prog_id`, or nullopt when its class identifier or its
// library path is missing or empty. Never raises.
std::optional<Registration> FindRegistration(platform::SettingsStore& store,
                                             std::string_view prog_id);

}  // namespace quarvik::client

#endif  // QUARVIK_CLIENT_REGISTRATION_H_

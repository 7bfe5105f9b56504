// SPDX-License-Identifier: MIT
#include "client/registration.h"

#include "platform/registry_read.h"

namespace quarvik::client {
namespace {

// The default value of a classes-root key as text, or nullopt (also for an
// empty text).
std::optional<std::string> DefaultText(platform::SettingsStore& store,
                                       const std::string& sub_key) {
  std::optional<std::string> text =
      platform::ReadRegistryValue(store, platform::kHkeyClassesRoot, sub_key,
                                  "")
          .Text();
  if (text && text->empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<Registration> FindRegistration(platform::SettingsStore& store,
                                             std::string_view prog_id) {
  std::optional<std::string> clsid =
      DefaultText(store, std::string(prog_id) + "\\CLSID");
  if (!clsid) return std::nullopt;
  std::optional<std::string> path =
      DefaultText(store, "CLSID\\" + *clsid + "\\InprocServer32");
  if (!path) return std::nullopt;
  return Registration{*std::move(clsid), *std::move(path)};
}

}  // namespace quarvik::client

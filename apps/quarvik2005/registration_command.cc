// SPDX-License-Identifier: MIT
// register / unregister: the library's self-registration in the store.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "built_library.h"
#include "client/component_library.h"
#include "client/registration.h"
#include "commands.h"
#include "host_platform.h"
#include "json_output.h"
#include "library/classes.h"
#include "library/entry_points.h"

namespace quarvik::cli {
namespace {

std::string HresultText(int32_t result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(result));
  return text;
}

// The description of a failed registration result.
std::string HresultDescription(int32_t result) {
  const auto code = static_cast<uint32_t>(result);
  if ((code & 0xFFFF0000u) == 0x80070000u) {
    switch (code & 0xFFFFu) {
      case 2:
        return "The file was not found.";
      case 5:
        return "Access is denied.";
      case 6:
        return "The handle is invalid.";
      case 29:
        return "The store cannot be written to.";
      case 112:
        return "There is not enough space on the disk.";
      default:
        return "Win32 error " + std::to_string(code & 0xFFFFu);
    }
  }
  if (result == library::kSelfRegEClass) return "Error registering the class.";
  return "Registration failed.";
}

std::string BuiltLibraryOrRaise() {
  std::string path = BuiltLibraryPath();
  if (path.empty()) {
    throw BadInput("no component library was built beside the program");
  }
  return path;
}

int Report(const GlobalOptions& options, std::string_view command,
           const std::string& entry_point, int32_t result,
           const client::ComponentLibrary& library,
           const HostPlatform& platform) {
  if (result != library::kSOk) {
    PrintError(entry_point + " failed: error " + HresultText(result) + ": " +
               HresultDescription(result) + " (settings store " +
               platform.store_path() + ")");
    return kExitMemberFailed;
  }
  if (options.json) {
    PrintJsonLine({{"command", command},
                   {"library", library.path()},
                   {"store", platform.store_path()}});
  } else {
    std::cout << command << "ed: " << library.path() << '\n'
              << "store: " << platform.store_path() << std::endl;
  }
  return kExitSuccess;
}

int Register(const GlobalOptions& options) {
  std::unique_ptr<HostPlatform> platform = HostPlatform::Open(options);
  const std::unique_ptr<client::ComponentLibrary> library =
      client::ComponentLibrary::Load(*platform, BuiltLibraryOrRaise());
  const int32_t result = library->RegisterServer();
  return Report(options, "register", "DllRegisterServer", result, *library,
                *platform);
}

int Unregister(const GlobalOptions& options) {
  std::unique_ptr<HostPlatform> platform = HostPlatform::Open(options);
  // The library the store names; when that one is gone, the built one
  // removes the same keys.
  std::unique_ptr<client::ComponentLibrary> library;
  if (std::optional<client::Registration> registration =
          client::FindRegistration(*platform, library::kProgIdMorvaneExt)) {
    try {
      library =
          client::ComponentLibrary::Load(*platform, registration->library_path);
    } catch (const client::LoadError&) {
      if (BuiltLibraryPath().empty()) throw;
    }
  }
  if (!library) {
    library = client::ComponentLibrary::Load(*platform, BuiltLibraryOrRaise());
  }
  const int32_t result = library->UnregisterServer();
  return Report(options, "unregister", "DllUnregisterServer", result, *library,
                *platform);
}

}  // namespace

void AddRegistrationCommands(CommandLine& cli) {
  cli.Add("register",
          "register the component library's classes in the settings store",
          [&cli] { return Register(cli.options()); });
  cli.Add("unregister",
          "remove the component library's classes from the settings store",
          [&cli] { return Unregister(cli.options()); });
}

}  // namespace quarvik::cli

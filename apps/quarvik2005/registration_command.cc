// SPDX-License-Identifier: MIT
// register / unregister: the library's self-registration in the store.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

#include "built_library.h"
#include "client/component_library.h"
#include "client/install_diagnosis.h"
#include "client/registration.h"
#include "commands.h"
#include "hand_off/install.h"
#include "host_platform.h"
#include "json_output.h"
#include "library/classes.h"
#include "library/entry_points.h"
#include "platform/diagnostics.h"
#include "platform/text.h"

namespace quarvik::cli {
namespace {

// Carries out three commands that change the settings store. Registering and unregistering load
// the component library on a HostPlatform opened from the global options, call its entry point and
// hand the result to Report, which prints the outcome and picks the exit code. Naming the install
// root needs no library: it writes one value through the platform's registry calls, then looks the
// installation up again to warn about missing parts. AddRegistrationCommands ties all three to the
// command line, where the options are read only once a command runs.
std::string HresultText(int32_t result) {
  char text[16];
  // The cast makes a negative result print as its bit pattern. "0x", eight digits and the
  // terminator take 11 of the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(result));
  return text;
}

// The description of a failed registration result.
std::string HresultDescription(int32_t result) {
  const auto code = static_cast<uint32_t>(result);
  // An upper half of 0x8007 marks a wrapped Win32 error whose code sits in the lower 16 bits:
  // 0x80070005 gives 5, "Access is denied."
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
  // Anything but kSOk counts as failure, including other codes without the error bit.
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
    // The ending is glued onto the command name, "register" giving "registered", so a name passed
    // in has to take "ed".
    std::cout << command << "ed: " << library.path() << '\n'
              << "store: " << platform.store_path() << std::endl;
  }
  return kExitSuccess;
}

int Register(const GlobalOptions& options) {
  // Declared ahead of the library that is loaded on it, so that it is destroyed after it.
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
      // Inside the handler, so the load error itself is passed on when there is no built library
      // to fall back on. Otherwise it is dropped and library stays null for the test below.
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

// install-root DIR: names the Morvane installation in the store, as the
// value Path under HKEY_CURRENT_USER\SOFTWARE\QUARVIK2005, creating the
// store (and the key) when there is none and keeping an existing store's
// format and encoding. DIR is kept as an absolute path; a DIR without the
// Work folder or the activator is named in a warning, since every action
// would stop there.
int InstallRoot(const GlobalOptions& options, const std::string& dir) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(dir, error);
  if (dir.empty() || error) {
    throw BadInput("install-root: " + platform::QuotedInput(dir) +
                   " is no folder path");
  }
  const std::string root = absolute.lexically_normal().string();
  // Normalizing resolves ".." and doubled slashes but keeps a slash at the end: "/srv/a/../m//"
  // becomes "/srv/m/" and is stored as "/srv/m". The size test in the loop keeps a plain "/" from
  // being emptied.
  std::string trimmed = root;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // A first store goes where the actions look for it: its folder is made.
  const std::filesystem::path store_folder =
      std::filesystem::path(ChosenStorePath(options)).parent_path();
  // A store path that is a bare file name has no parent, so there is no folder to make.
  if (!store_folder.empty()) {
    std::filesystem::create_directories(store_folder, error);
  }
  std::unique_ptr<HostPlatform> platform = HostPlatform::Open(options);
  platform::RegKey key = 0;
  int32_t status = platform->RegCreateKeyEx(platform::kHkeyCurrentUser,
                                            hand_off::kInstallKey, &key);
  // The status carries through both calls: a key that cannot be created skips the write and the
  // close and lands in the same error message as a failed write.
  if (status == platform::kErrorSuccess) {
    std::string data = trimmed;
    // A REG_SZ value counts its terminating null as data, and a std::string's size leaves its own
    // terminator out, so one is added explicitly.
    data.push_back('\0');
    status = platform->RegSetValueEx(key, hand_off::kInstallValueName,
                                     platform::kRegSz, data);
    platform->RegCloseKey(key);
  }
  // The status is a plain Win32 code here; wrapping it as an HRESULT lets HresultDescription word
  // it as it does for the library's results.
  if (status != platform::kErrorSuccess) {
    PrintError("install-root: the settings store " + platform->store_path() +
               " cannot be written: " +
               HresultDescription(library::HresultFromWin32(status)));
    return kExitMemberFailed;
  }
  if (options.json) {
    PrintJsonLine({{"command", "install-root"},
                   {"installRoot", trimmed},
                   {"store", platform->store_path()}});
  } else {
    std::cout << "install root: " << trimmed << '\n'
              << "store: " << platform->store_path() << std::endl;
  }
  // As an action would find the installation the store now names.
  if (const auto d = client::InstallPartDiagnostic(
          hand_off::LocateInstall(*platform), platform->store_path())) {
    PrintWarning(options, platform::DiagnosticText(*d));
  }
  return kExitSuccess;
}

}  // namespace

void AddRegistrationCommands(CommandLine& cli) {
  // Static because the option writes into it and the callback reads it after this function has
  // returned. The callbacks also hold cli by reference, so it has to outlive the run.
  static std::string install_root;
  CLI::App* install = cli.Add(
      "install-root",
      "name the Morvane installation (its install root) in the settings "
      "store: the value Path under HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005",
      [&cli] { return InstallRoot(cli.options(), install_root); });
  install->add_option("DIR", install_root, "the Morvane install root")
      ->required()
      ->check(Utf8Text());
  cli.Add("register",
          "register the component library's classes in the settings store",
          [&cli] { return Register(cli.options()); });
  cli.Add("unregister",
          "remove the component library's classes from the settings store",
          [&cli] { return Unregister(cli.options()); });
}

}  // namespace quarvik::cli

// SPDX-License-Identifier: MIT
// What a host says, beside the library's own message box, of the part of
// the Morvane installation a press did not find: the store's key or its
// value Path (naming the store file), the install root, its Work folder or
// its activator (with the full path tried, as this system writes paths).
// Both hosts make the finding here, from what the library found; its words
// are DiagnosticText's.
#ifndef QUARVIK_CLIENT_INSTALL_DIAGNOSIS_H_
#define QUARVIK_CLIENT_INSTALL_DIAGNOSIS_H_

#include <optional>
#include <string>
#include <string_view>

#include "hand_off/install.h"
#include "platform/diagnostics.h"
#include "platform/env.h"

namespace quarvik::client {

// A path text of the system as shown to the user: one kind of separator,
// this system's, and absolute.
std::string ShownPath(std::string_view path);

// The warning for `finding`: its cause with the path tried, or with
// `store_path` (the store file) for a key or value the store lacks;
// nullopt for kFound and kNotLooked.
std::optional<platform::Diagnostic> InstallPartDiagnostic(
    const hand_off::InstallFinding& finding, std::string_view store_path);

// After a press that handed nothing off: the warning for the first part of
// the installation missing, or nullopt when the library has not looked
// (`library_finding` kNotLooked) or everything is there. The library stops
// looking at the install root; past it, the installation is located anew
// through `env`.
std::optional<platform::Diagnostic> InstallDiagnostic(
    platform::Env& env, const hand_off::InstallFinding& library_finding,
    std::string_view store_path);

}  // namespace quarvik::client

#endif  // QUARVIK_CLIENT_INSTALL_DIAGNOSIS_H_

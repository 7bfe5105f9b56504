// SPDX-License-Identifier: MIT
// The end every writer of a command document shares: the document reaches the
// work file whole, and only then is the activator started.
//
// Errors: a failing write or start raises platform::RuntimeError to the
// action, which shows it; a missing install shows its own message.
#ifndef QUARVIK_HAND_OFF_WRITE_SEQUENCE_H_
#define QUARVIK_HAND_OFF_WRITE_SEQUENCE_H_

#include <functional>
#include <string_view>

#include "hand_off/command_document.h"
#include "hand_off/install.h"
#include "platform/env.h"

namespace quarvik::hand_off {

// The activator's argument, one per action.
inline constexpr std::string_view kHotlinkArgument = "Kalvex";
inline constexpr std::string_view kSectionArgument = "F6";
inline constexpr std::string_view kSelectionArgument = "F7";

// Writes one command document and hands it to Morvane. Opens a DocumentWriter
// on the work file of `location` (which must be set: EnsureInstallPath),
// lets `write_lines` write every line between the root tags in document
// order (the DB line, the payload, the Form line), finishes the document and
// then calls StartActivator with `argument`.
//
// Any failure up to the finished document (no Work folder, a failed write,
// a value that cannot become text, a host call inside `write_lines`, a work
// file that cannot be replaced) raises to the caller's error path with
// nothing started and the previous work file as it was. A failure to start
// the process raises too, the document then being complete. A missing
// activator program is StartActivator's message, not an error.
void WriteAndStartActivator(
    platform::Env& env, InstallLocation& location, std::string_view argument,
    const std::function<void(DocumentWriter&)>& write_lines);

}  // namespace quarvik::hand_off

#endif  // QUARVIK_HAND_OFF_WRITE_SEQUENCE_H_

// SPDX-License-Identifier: MIT
// The subcommand of a dialog command (section, selection): after the click
// has shown the dialog, the options given are typed into its controls, exactly
// as given, and its button is pressed; controls without an option keep the
// dialog's initial values.
#ifndef QUARVIK_APPS_QUARVIK2005_DIALOG_ACTION_H_
#define QUARVIK_APPS_QUARVIK2005_DIALOG_ACTION_H_

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "action_session.h"
#include "command_line.h"
#include "host/dialog.h"

namespace quarvik::cli {

// Adds the subcommand `name` that runs the session of the dialog command
// `prog_id`; `fill_and_press` works the command's dialog object.
inline CLI::App* AddDialogCommand(
    CommandLine& cli, const std::string& name, const std::string& description,
    std::string_view prog_id,
    std::function<void(host::DialogModel&)> fill_and_press) {
  return cli.Add(name, description, [&cli, prog_id, fill_and_press] {
    return RunAction(
        cli.options(), prog_id, [&fill_and_press](ActionContext& session) {
          fill_and_press(session.ItemAs<host::IDialogCommand>()->Dialog());
        });
  });
}

// Types `text` into the text box `box` when `option` was given.
inline void SetTextIfGiven(host::DialogModel& dialog, const CLI::Option* option,
                           std::string_view box, const std::string& text) {
  if (option->count() > 0) dialog.SetText(box, text);
}

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_DIALOG_ACTION_H_

// The session of a dialog command (section, selection): after the click has
// shown the dialog, the options given are typed into its controls, exactly
// as given, and its button is pressed; controls without an option keep the
// dialog's initial values.
#ifndef QUARVIK_APPS_QUARVIK2005_DIALOG_ACTION_H_
#define QUARVIK_APPS_QUARVIK2005_DIALOG_ACTION_H_

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "action_session.h"
#include "arcmap/dialog.h"
#include "command_line.h"

namespace quarvik::cli {

// Runs the session of the dialog command `prog_id`; `fill_and_press` works
// the command's dialog object.
inline int RunDialogAction(
    const GlobalOptions& options, std::string_view prog_id,
    const std::function<void(arcmap::DialogModel&)>& fill_and_press) {
  return RunAction(options, prog_id, [&fill_and_press](ActionContext& session) {
    fill_and_press(session.ItemAs<arcmap::IDialogCommand>()->Dialog());
  });
}

// Types `text` into the text box `box` when `option` was given.
inline void SetTextIfGiven(arcmap::DialogModel& dialog,
                           const CLI::Option* option, std::string_view box,
                           const std::string& text) {
  if (option->count() > 0) dialog.SetText(box, text);
}

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_DIALOG_ACTION_H_

// SPDX-License-Identifier: MIT
// quarvik2005 selection: the save-selection command, its dialog's selection
// number from --number, then its Save button.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "command_line.h"
#include "commands.h"
#include "dialog_action.h"
#include "host/dialog.h"
#include "host/dialog_controls.h"
#include "library/classes.h"

namespace quarvik::cli {

namespace {

struct SelectionOptions {
  std::string number;
  CLI::Option* number_option = nullptr;
};

// Types the number exactly as given (without --number the dialog keeps its
// initial 900), then presses Save.
void FillAndPressSave(const SelectionOptions& options,
                      host::DialogModel& dialog) {
  SetTextIfGiven(dialog, options.number_option,
                 host::selection_dialog::kSelectionTextBox, options.number);
  dialog.Click(host::selection_dialog::kSaveButton);
}

}  // namespace

void AddSelectionCommand(CommandLine& cli) {
  auto options = std::make_shared<SelectionOptions>();
  CLI::App* command = AddDialogCommand(
      cli, "selection",
      "save selection: the selected features of the first selected layer, "
      "handed to Morvane as a numbered selection",
      library::kProgIdExtInsertSelection, [options](host::DialogModel& dialog) {
        FillAndPressSave(*options, dialog);
      });
  options->number_option =
      command
          ->add_option("--number", options->number,
                       "the selection number as typed into the dialog "
                       "(negative: --number=-42)")
          ->default_str("900")
          ->check(Utf8Text());
}

}  // namespace quarvik::cli

// SPDX-License-Identifier: MIT
// InsertSelection: the Save of the selection dialog. Hands the selected
// features of the focus map's first top-level layer with a selection to
// Morvane as a numbered selection, then starts the activator with "F7".
//
// The document streams: each feature's values are read just before its
// record line is written, so a selection of any size never sits in memory.
// Every error is trapped and shown by its description; a failed save
// leaves the previous work file as it was and starts nothing.
#ifndef QUARVIK_SELECTION_INSERT_SELECTION_H_
#define QUARVIK_SELECTION_INSERT_SELECTION_H_

#include <memory>
#include <string_view>

#include "hand_off/action_context.h"
#include "host/host.h"

namespace quarvik::selection {

inline constexpr std::string_view kNotANumberMessage =
    "Please enter a number for the selection";
inline constexpr std::string_view kMapMustBeActiveMessage =
    "A Map must be active.";
inline constexpr std::string_view kNothingSelectedMessage =
    "Please select a Boring, Location or Water Works";
inline constexpr std::string_view kNoSelectionLayerMessage =
    "Could not find selection";

// What the dialog does once a save has ended.
enum class AfterSave { kCloseDialog, kKeepDialogOpen };

// Runs one save. `application` is the dialog's application reference,
// `selection_text` the text of its selection box. The dialog stays open only
// when the install root cannot be located or the active view is not a map.
AfterSave InsertSelection(
    hand_off::ActionContext& context,
    const std::shared_ptr<host::IApplication>& application,
    std::string_view selection_text);

}  // namespace quarvik::selection

#endif  // QUARVIK_SELECTION_INSERT_SELECTION_H_

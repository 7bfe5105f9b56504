// SPDX-License-Identifier: MIT
// The section builder: the Ok action of the section dialog. It turns the one
// selected line graphic of the focus map into a search-area outline on the
// map, a selection of the features inside it, and a section document handed
// to Morvane with "F6".
//
// Errors: every platform::RuntimeError on the way is trapped and shown with
// its description and number; a failed section leaves the previous work
// file and starts nothing.
#ifndef QUARVIK_SECTION_SECTION_BUILDER_H_
#define QUARVIK_SECTION_SECTION_BUILDER_H_

#include <memory>

#include "hand_off/action_context.h"
#include "host/host.h"

namespace quarvik::section {

class frmSelectByLine;

// Runs one Ok press on `dialog`: reads its inputs, checks them, works on the
// map of `application` (the dialog's) and writes the document. Every run-time
// error is shown as its description followed by "(error number: N)".
// Closes the dialog at its end, except when the install root cannot be
// located or the active view is not a map.
void RunSectionBuilder(hand_off::ActionContext& context,
                       const std::shared_ptr<host::IApplication>& application,
                       frmSelectByLine& dialog);

}  // namespace quarvik::section

#endif  // QUARVIK_SECTION_SECTION_BUILDER_H_

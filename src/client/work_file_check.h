// SPDX-License-Identifier: MIT
// The check a host makes of a hotlink document before its activator starts:
// the values of a layer parameter file are written as read, so a file can
// make a document that is not well-formed XML; the user is told at once,
// on either host. (libxml2 reads the document: POSIX hosts only.)
#ifndef QUARVIK_CLIENT_WORK_FILE_CHECK_H_
#define QUARVIK_CLIENT_WORK_FILE_CHECK_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/diagnostics.h"

namespace quarvik::client {

// What libxml2 finds wrong with `document` ("line N: MESSAGE", the first
// error), or nullopt when it is well-formed XML.
std::optional<std::string> XmlProblem(std::string_view document);

// The warning for a start of the activator with `argument`: for the
// hotlink's, when the work file `work_file` (the library's path text) holds
// a document that is not well-formed XML. nullopt otherwise, and for a work
// file that is unknown ("") or cannot be read.
std::optional<platform::Diagnostic> HandOffDiagnostic(
    std::string_view argument, std::string_view work_file);

}  // namespace quarvik::client

#endif  // QUARVIK_CLIENT_WORK_FILE_CHECK_H_

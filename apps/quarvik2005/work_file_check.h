// SPDX-License-Identifier: MIT
// The check the command-line host makes of a hotlink document it hands off:
// the values of a layer parameter file are written as read, so a file can
// make a document that is not well-formed XML; the user is told at once.
#ifndef QUARVIK_APPS_QUARVIK2005_WORK_FILE_CHECK_H_
#define QUARVIK_APPS_QUARVIK2005_WORK_FILE_CHECK_H_

#include <optional>
#include <string>
#include <string_view>

namespace quarvik::cli {

// What libxml2 finds wrong with `document` ("line N: MESSAGE", the first
// error), or nullopt when it is well-formed XML.
std::optional<std::string> XmlProblem(std::string_view document);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_WORK_FILE_CHECK_H_

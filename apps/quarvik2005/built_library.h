// SPDX-License-Identifier: MIT
// Which component library the command line loads when the store registers
// none (the one built or installed beside the program), and how a library
// the client floor could not use is reported: as bad input, one line.
#ifndef QUARVIK_APPS_QUARVIK2005_BUILT_LIBRARY_H_
#define QUARVIK_APPS_QUARVIK2005_BUILT_LIBRARY_H_

#include <string>
#include <string_view>

#include "client/component_library.h"
#include "command_line.h"

namespace quarvik::cli {

// The module `file_name` beside this program, in the installation's library
// folder (bin/../lib), else at `built_path` where the build made it (may be
// empty); "" when there is none.
std::string FindProgramModule(std::string_view file_name,
                              std::string_view built_path);

// The library built beside this program, or "" when there is none.
std::string BuiltLibraryPath();

// The bad input `error` is for the command line (kind "library" with the
// library's path where there is one).
BadInput LibraryBadInput(const client::LoadError& error);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_BUILT_LIBRARY_H_

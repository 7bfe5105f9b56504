// SPDX-License-Identifier: MIT
// Programs of the system that the Windows tests run (regsvr32, reg,
// cscript): started with a command line, waited for, their output caught.
#ifndef QUARVIK_TESTS_LIBRARY_COM_WINE_PROGRAMS_H_
#define QUARVIK_TESTS_LIBRARY_COM_WINE_PROGRAMS_H_

#include <string>

namespace quarvik::testing {

struct ProgramRun {
  int exit_code = -1;  // -1: it could not be started or did not end
  std::string output;  // standard output and error
};

// Runs `command_line` (UTF-8) in `folder` and waits up to a minute.
ProgramRun RunSystemProgram(const std::string& command_line,
                            const std::string& folder);

// The path of a file of the build as Windows spells it (backslashes).
std::string WindowsPath(std::string path);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_LIBRARY_COM_WINE_PROGRAMS_H_

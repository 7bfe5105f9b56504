// SPDX-License-Identifier: MIT
// What a layer parameter file holds and what in it would break the hotlink
// document, found before anyone clicks: the hotlink writes its values as
// read, so a value without its quotes, a bare "&" or "<", a placeholder no
// field fills, a value cut at the length limit or lines ended by LF alone
// reach Morvane as they are. The file is read by the hotlink's own parser
// (hotlink/parameter_file.h).
#ifndef QUARVIK_APPS_QUARVIK2005_PARAMETER_FILE_CHECK_H_
#define QUARVIK_APPS_QUARVIK2005_PARAMETER_FILE_CHECK_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/posix/posix_env.h"

namespace quarvik::cli {

struct ParameterProblem {
  std::string key;  // "" for the file as a whole
  std::string problem;
};

struct ParameterFileReport {
  std::string path;      // as the hotlink forms it
  bool found = false;    // the hotlink's existence test finds it
  std::string found_as;  // the file found (its own letter case)
  std::string read_error;
  // The values the hotlink reads (upper-cased, UTF-8), by key.
  std::map<std::string, std::string, std::less<>> values;
  std::vector<ParameterProblem> problems;
};

// Reads the parameter file at `path` through `env` as the hotlink does and
// checks it against `fields` (the layer's field names without the shape
// field, in table order). `resolver` finds the file's own name; one kept
// for all the layers of a map reads each folder once.
ParameterFileReport CheckParameterFile(platform::Env& env,
                                       platform::NativePathResolver& resolver,
                                       const std::string& path,
                                       const std::vector<std::string>& fields);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_PARAMETER_FILE_CHECK_H_

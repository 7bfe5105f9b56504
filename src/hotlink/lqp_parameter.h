// SPDX-License-Identifier: MIT
// Layer parameter files (module modUtils) as the hotlink reads them: one key
// at a time, through the one parser of parameter_file.h, with the messages
// the user sees when the file is missing or cannot be read.
#ifndef QUARVIK_HOTLINK_LQP_PARAMETER_H_
#define QUARVIK_HOTLINK_LQP_PARAMETER_H_

#include <string>
#include <string_view>

#include "hotlink/parameter_file.h"
#include "platform/env.h"

namespace quarvik::hotlink {

// Reads `key` from the parameter file at `path` into *value (UTF-8). *value is
// replaced by each line that holds the key and left as passed when none does.
// True when the file existed and was read to its end; false after a message
// when it is missing ("LQP fil findes ikke: " and the path) or cannot be read
// ("Fejl i ReadLQPParameter", CR LF, the error's description). Never raises a
// run-time error; every call reads the file anew. `contents` (optional)
// receives what the read saw of the whole file.
bool ReadLQPParameter(platform::Env& env, std::string_view path,
                      std::string_view key, std::string* value,
                      ParameterFileContents* contents = nullptr);

}  // namespace quarvik::hotlink

#endif  // QUARVIK_HOTLINK_LQP_PARAMETER_H_

// SPDX-License-Identifier: MIT
// Layer parameter files (module modUtils): the per-layer key=value text files
// that configure the hotlink for one map layer.
//
// A file is Windows-1252 text read line by line (CR LF or a lone CR ends a
// line; a bare LF does not). A line holds a key when the key followed by "="
// occurs anywhere in it; the value is what follows that first occurrence, cut
// to 1000 characters and upper-cased. The last line holding the key wins.
#ifndef QUARVIK_HOTLINK_LQP_PARAMETER_H_
#define QUARVIK_HOTLINK_LQP_PARAMETER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace quarvik::hotlink {

// The longest value a line gives, in characters.
inline constexpr std::size_t kMaxParameterLength = 1000;

// Reads `key` from the parameter file at `path` into *value (UTF-8). *value is
// replaced by each line that holds the key and left as passed when none does.
// True when the file existed and was read to its end; false after a message
// when it is missing ("LQP fil findes ikke: " and the path) or cannot be read
// ("Fejl i ReadLQPParameter", CR LF, the error's description). Never raises a
// run-time error; every call reads the file anew.
bool ReadLQPParameter(platform::Env& env, std::string_view path,
                      std::string_view key, std::string* value);

}  // namespace quarvik::hotlink

#endif  // QUARVIK_HOTLINK_LQP_PARAMETER_H_

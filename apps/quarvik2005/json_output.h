// SPDX-License-Identifier: MIT
// The --json output: one JSON object as one line on standard output.
#ifndef QUARVIK_APPS_QUARVIK2005_JSON_OUTPUT_H_
#define QUARVIK_APPS_QUARVIK2005_JSON_OUTPUT_H_

#include <iostream>
#include <nlohmann/json.hpp>

namespace quarvik::cli {

// Prints `object` on one line. A text that is not UTF-8 (a path named in
// another encoding) has each bad byte replaced by U+FFFD, so the line stays
// JSON.
inline void PrintJsonLine(const nlohmann::ordered_json& object) {
  std::cout << object.dump(-1, ' ', false,
                           nlohmann::ordered_json::error_handler_t::replace)
            << std::endl;
}

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_JSON_OUTPUT_H_

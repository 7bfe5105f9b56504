// SPDX-License-Identifier: MIT
// The id a warning gives a feature or row: its object id, which every host
// numbers as field 0.
#ifndef QUARVIK_HOST_OBJECT_ID_H_
#define QUARVIK_HOST_OBJECT_ID_H_

#include <exception>
#include <string>

#include "host/host.h"
#include "platform/value.h"

namespace quarvik::host {

// The text of `row`'s object id; "?" when the host cannot give it.
inline std::string ObjectIdText(const IRow& row,
                                const platform::RegionalSettings& regional) {
  try {
    return platform::ValueToText(row.Value(0), regional);
  } catch (const std::exception&) {
    return "?";
  }
}

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_OBJECT_ID_H_

// SPDX-License-Identifier: MIT
// A data source as it may be shown: the password of a database connection
// string ("PG:... password=secret", "postgresql://user:secret@host/db")
// replaced by "***", so that no output carries it.
#ifndef QUARVIK_MAP_HOST_MASKED_SOURCE_H_
#define QUARVIK_MAP_HOST_MASKED_SOURCE_H_

#include <string>
#include <string_view>

namespace quarvik::map_host {

std::string MaskedSource(std::string_view source);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_MASKED_SOURCE_H_

// SPDX-License-Identifier: MIT
// Connection strings of OGR's PostgreSQL driver ("PG:dbname=gis host=db",
// "PG:service=region", "PG:postgresql://user@db/gis"): recognised, shown
// with the password hidden, and given a connect timeout so that a dead
// server cannot hold an action.
#ifndef QUARVIK_MAP_HOST_CONNECTION_H_
#define QUARVIK_MAP_HOST_CONNECTION_H_

#include <string>
#include <string_view>

namespace quarvik::map_host {

// The connect timeout, in seconds, given to a connection string without one.
inline constexpr int kConnectTimeoutSeconds = 5;

// Whether `source` is a PostgreSQL connection string ("PG:", any case).
bool IsDatabaseConnection(std::string_view source);

// `connection` with "connect_timeout=5" added when it sets no timeout of its
// own (nor does the environment's PGCONNECT_TIMEOUT, nor the service it
// names in its service file); anything else as is.
std::string WithConnectTimeout(std::string_view connection);

// `text` (a message that may quote `connection`, whole or in part) as it may
// be shown: masked by platform::MaskPasswords, and every occurrence of
// `connection`'s passwords, as written and as meant (percent-decoded),
// replaced by platform::kHiddenPassword.
std::string WithoutPasswords(std::string text, std::string_view connection);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_CONNECTION_H_

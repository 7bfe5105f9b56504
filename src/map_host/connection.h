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

// The connect timeout, in seconds, a connection string is given for each of
// its hosts: at most this, less when it names several, never less than
// libpq's own floor of 2 seconds.
inline constexpr int kConnectTimeoutSeconds = 5;
// The longest the connection phase of one connection string may take, all
// its hosts and addresses together; a string naming more hosts than fit is
// refused.
inline constexpr int kConnectBudgetSeconds = 10;
inline constexpr int kMaxHosts = kConnectBudgetSeconds / 2;
// The longest a map's connections may take together while it loads; the
// layers of databases not tried by then are not valid.
inline constexpr int kMapConnectBudgetSeconds = 30;
// The longest one statement may run on the server.
inline constexpr int kStatementTimeoutSeconds = 60;

// Whether `source` is a PostgreSQL connection string ("PG:", any case).
bool IsDatabaseConnection(std::string_view source);

// How many hosts `connection` names (its host and hostaddr lists, or a
// URI's authority); 1 when it names none.
int HostCount(std::string_view connection);

// `connection` as it is opened, with bounds a map cannot lift: a connect
// timeout for each host that keeps the whole connection phase within
// kConnectBudgetSeconds (the string's own is kept only when it is a
// positive number no larger; the environment's PGCONNECT_TIMEOUT and the
// named service's own are the user's and kept), and a statement timeout of
// kStatementTimeoutSeconds on the server with its JIT compiler off (which
// the timeout cannot interrupt), after any options of the string's own.
// Anything that is not a connection string as is.
std::string WithDatabaseBounds(std::string_view connection);

// `text` (a message that may quote `connection`, whole or in part) as it may
// be shown: masked by platform::MaskPasswords, and every occurrence of
// `connection`'s passwords, as written and as meant (percent-decoded),
// replaced by platform::kHiddenPassword.
std::string WithoutPasswords(std::string text, std::string_view connection);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_CONNECTION_H_

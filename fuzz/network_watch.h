// SPDX-License-Identifier: MIT
// What a fuzz target sees of the network: a listener on the loopback address
// that every HTTP request GDAL makes is sent to (it is GDAL's proxy, so a
// request for any host lands there and is counted), and the process's own
// connect() and getaddrinfo() in front of the C library's, so that nothing
// leaves the machine whatever a fuzzed input names:
//
// - a connection to the listener goes through and is counted by it;
// - any other connection is refused at once (ECONNREFUSED); one made from
//   libpq (a database source) is counted as a database attempt, one from
//   anywhere else as an outgoing connection;
// - a name that needs a lookup (not an address, not "localhost") is not
//   looked up (EAI_NONAME), counted likewise.
//
// Database sources thus fail at once instead of waiting out their connect
// timeout, and every connection libpq is asked to open is recorded with the
// options it was given.
#ifndef QUARVIK_FUZZ_NETWORK_WATCH_H_
#define QUARVIK_FUZZ_NETWORK_WATCH_H_

#include <string>
#include <vector>

namespace quarvik::fuzz {

struct NetworkCounts {
  int requests = 0;  // connections the listener accepted
  int outgoing = 0;  // other connections or lookups, not libpq's
  int database = 0;  // libpq's connections and lookups, all refused
  std::vector<std::string> connections;  // conninfo strings given to libpq
};

// Starts the listener (once per process) and makes it GDAL's HTTP proxy.
void WatchNetwork();
// "http://127.0.0.1:PORT", the listener's address.
std::string ListenerUrl();
// What happened since the last call.
NetworkCounts TakeNetworkCounts();

}  // namespace quarvik::fuzz

#endif  // QUARVIK_FUZZ_NETWORK_WATCH_H_

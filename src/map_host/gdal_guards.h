// SPDX-License-Identifier: MIT
// What GDAL may do with what a map names, enforced where GDAL reaches the
// system rather than on the text of a source, so that a driver following a
// file to another (a VRT's source, a GeoJSON's crs link, a GML schema, a
// shapefile's side files, the files of a folder) is held to the same rules:
//
// - only regular files and folders are opened: a FIFO, socket or device
//   would block an open or a read for ever;
// - no request leaves the process unless a map that allows the network is
//   open: GDAL's HTTP layer and its network file systems (/vsicurl/,
//   /vsis3/, ...) refuse while a session that forbids it lives.
#ifndef QUARVIK_MAP_HOST_GDAL_GUARDS_H_
#define QUARVIK_MAP_HOST_GDAL_GUARDS_H_

#include <cstdint>

namespace quarvik::map_host {

// Puts both guards in front of GDAL's file systems and HTTP layer, once per
// process (EnsureGdalRegistered calls it). Without a NetworkPolicy alive,
// the network is open, as GDAL has it.
void InstallGdalGuards();

// While a policy that forbids the network lives: puts the HTTP guard back
// in front of the HTTP handler an application installed after it (QGIS
// routes GDAL's requests through its own). Call it after such an
// application has started and the session's policy exists.
void PutHttpGuardInFront();

// Whether a policy that forbids the network lives.
bool NetworkForbidden();
// Counts a request refused by a guard of the application's own (QGIS's
// network manager, say) and raises GDAL's error for it.
void RefuseRequest(const char* what);

// While alive and made with allow = false, every request GDAL would send is
// refused (with GDAL's error "... is on the network; give --allow-network
// to open it"). Policies that allow change nothing; one that forbids wins.
class NetworkPolicy {
 public:
  explicit NetworkPolicy(bool allow);
  ~NetworkPolicy();
  NetworkPolicy(const NetworkPolicy&) = delete;
  NetworkPolicy& operator=(const NetworkPolicy&) = delete;

  // How many requests were refused in this process so far.
  static int64_t RefusedRequests();

 private:
  bool allow_;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_GDAL_GUARDS_H_

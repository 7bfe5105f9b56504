// SPDX-License-Identifier: MIT
// What GDAL's database drivers may connect to, enforced at the drivers'
// own open rather than on a map's source text, so that a database named
// anywhere (a layer's source, a VRT's source, a union of VRT layers, a raster
// VRT, QGIS's OGR provider) is held to the same rules:
//
// - PostgreSQL (vector and raster): every connection is opened with the
//   bounds of WithDatabaseBounds (a connect timeout for all its hosts, the
//   statement timeout), one naming more than kMaxHosts hosts is refused, and
//   so are the open options that run SQL of their own (PRELUDE_STATEMENTS,
//   CLOSING_STATEMENTS); a "postgresql://" URI given without "PG:" too.
// - The drivers that reach a server through connections of their own
//   (MySQL, ODBC, SQL Server, ...) count as the network: refused while a
//   NetworkPolicy that forbids it lives.
#ifndef QUARVIK_MAP_HOST_DATABASE_GUARD_H_
#define QUARVIK_MAP_HOST_DATABASE_GUARD_H_

namespace quarvik::map_host {

// Puts the guard in front of the database drivers' open, once per process
// (InstallGdalGuards calls it, after GDAL's drivers are registered).
void GuardDatabaseDrivers();

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_DATABASE_GUARD_H_

// SPDX-License-Identifier: MIT
// A bound on the time SQLite may compute for a map: GeoPackage, SQLite and
// SpatiaLite layers run their queries in SQLite inside this process, where
// no server's timeout applies. Every connection SQLite opens in the process
// (GDAL's drivers open their own) is given a progress handler that
// interrupts a statement that has computed for longer than the bound
// without handing back a row; the read then fails with SQLite's
// "interrupted".
#ifndef QUARVIK_MAP_HOST_SQLITE_BOUNDS_H_
#define QUARVIK_MAP_HOST_SQLITE_BOUNDS_H_

#include <chrono>

namespace quarvik::map_host {

// The longest a statement may compute between two rows.
inline constexpr std::chrono::milliseconds kSqliteStepLimit{30000};

// Installs the bound for every SQLite connection opened from now on, once
// per process (InstallGdalGuards calls it); the first call's limit holds.
void BoundSqliteStatements(std::chrono::milliseconds limit = kSqliteStepLimit);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_SQLITE_BOUNDS_H_

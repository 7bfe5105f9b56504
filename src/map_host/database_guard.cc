// SPDX-License-Identifier: MIT
#include "map_host/database_guard.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "map_host/connection.h"
#include "map_host/gdal_guards.h"
#include "platform/text.h"

namespace quarvik::map_host {
namespace {

using OpenFunction = GDALDataset* (*)(GDALOpenInfo*);

// Puts a check in front of the open function of GDAL's database drivers and calls the driver's own
// after it. GuardDatabaseDrivers saves each registered driver's open in the table and installs the
// GuardedOpen made for that row. GuardedOpen passes on names the row does not claim. A PostgreSQL
// name goes to OpenPostgreSql, which refuses it or opens a bounded copy, and a server name is
// refused while the network is forbidden. The table is shared by these functions, and a row's open
// must be saved before its guard can run.
enum class Kind {
  kPostgreSql,  // connections bounded
  kServer,      // a server of its own: the network
};

struct Driver {
  const char* name;
  Kind kind;
  // The beginnings of the names it opens (every name is offered to a driver
  // without an identification of its own).
  std::array<std::string_view, 2> prefixes;
  // Null until GuardDatabaseDrivers fills it in. It stays null for a driver that is not
  // registered, which gets no guard either, so nothing calls it.
  OpenFunction open = nullptr;  // the driver's own
};

std::array<Driver, 8> drivers = {{
    {"PostgreSQL", Kind::kPostgreSql, {"PG:", "postgresql://"}},
    {"PostGISRaster", Kind::kPostgreSql, {"PG:"}},
    {"MySQL", Kind::kServer, {"MYSQL:"}},
    {"ODBC", Kind::kServer, {"ODBC:"}},
    {"MSSQLSpatial", Kind::kServer, {"MSSQL:"}},
    {"OCI", Kind::kServer, {"OCI:"}},
    {"HANA", Kind::kServer, {"HANA:"}},
    {"MongoDBv3", Kind::kServer, {"MongoDBv3:", "mongodb"}},
}};

bool Names(const Driver& driver, std::string_view name) {
  for (const std::string_view prefix : driver.prefixes) {
    // A row with one prefix leaves its second empty, and an empty prefix would match every name.
    if (!prefix.empty() && platform::StartsWithIgnoringCase(name, prefix)) {
      return true;
    }
  }
  return false;
}

// Why `connection` may not be opened by a PostgreSQL driver; "" when it may.
std::string PostgreSqlRefusal(const std::string& connection,
                              CSLConstList open_options) {
  if (HostCount(connection) > kMaxHosts) {
    return "the connection names " + std::to_string(HostCount(connection)) +
           " hosts; at most " + std::to_string(kMaxHosts) +
           " can be tried within " + std::to_string(kConnectBudgetSeconds) +
           " seconds";
  }
  for (CSLConstList option = open_options; option && *option; ++option) {
    const std::string_view text = *option;
    for (const std::string_view key :
         {"PRELUDE_STATEMENTS=", "CLOSING_STATEMENTS="}) {
      if (platform::StartsWithIgnoringCase(text, key)) {
        return "the open option " + std::string(key.substr(0, key.size() - 1)) +
               " runs SQL of its own and is never given to a database";
      }
    }
  }
  return {};
}

GDALDataset* OpenPostgreSql(OpenFunction open, GDALOpenInfo* info) {
  std::string connection = info->pszFilename;
  // The driver takes a URI without its prefix too.
  if (!IsDatabaseConnection(connection)) connection = "PG:" + connection;
  if (const std::string refusal =
          PostgreSqlRefusal(connection, info->papszOpenOptions);
      !refusal.empty()) {
    CPLError(CE_Failure, CPLE_OpenFailed, "the database is not opened: %s",
             refusal.c_str());
    return nullptr;
  }
  const std::string bounded = WithDatabaseBounds(connection);
  // The caller's info still holds the unbounded name, so a new one carries the bounded name. Its
  // constructor is not given the options or the allowed drivers, which would be lost without the
  // two lines after it.
  GDALOpenInfo bounded_info(bounded.c_str(), info->nOpenFlags);
  bounded_info.papszOpenOptions = info->papszOpenOptions;
  bounded_info.papszAllowedDrivers = info->papszAllowedDrivers;
  return open(&bounded_info);
}

// GDAL calls pfnOpen with the open info alone, so one shared function could not tell which driver
// it stands for; the template argument gives each row a function of its own.
template <std::size_t kIndex>
GDALDataset* GuardedOpen(GDALOpenInfo* info) {
  const Driver& driver = drivers[kIndex];
  if (info->pszFilename == nullptr || !Names(driver, info->pszFilename)) {
    return driver.open(info);  // not a database: the driver says no itself
  }
  if (driver.kind == Kind::kPostgreSql) {
    return OpenPostgreSql(driver.open, info);
  }
  if (NetworkForbidden()) {
    // The driver's own error is not raised: the connection is never made.
    RefuseRequest(
        CPLSPrintf("%s (a %s server)", info->pszFilename, driver.name));
    return nullptr;
  }
  return driver.open(info);
}

template <std::size_t... kIndex>
constexpr std::array<OpenFunction, sizeof...(kIndex)> GuardedOpens(
    std::index_sequence<kIndex...>) {
  // Expanded in index order, so element i reads drivers[i]; the loop in GuardDatabaseDrivers
  // relies on that pairing.
  return {&GuardedOpen<kIndex>...};
}

}  // namespace

void GuardDatabaseDrivers() {
  static std::once_flag once;
  // Must run once: a second pass would save the guard as the driver's own open, and the guard
  // would then call itself without end.
  std::call_once(once, [] {
    constexpr auto guarded = GuardedOpens(
        std::make_index_sequence<
            std::tuple_size_v<std::remove_reference_t<decltype(drivers)>>>());
    for (std::size_t i = 0; i < drivers.size(); ++i) {
      GDALDriver* driver =
          GetGDALDriverManager()->GetDriverByName(drivers[i].name);
      if (driver == nullptr || driver->pfnOpen == nullptr) continue;
      drivers[i].open = driver->pfnOpen;
      driver->pfnOpen = guarded[i];
    }
  });
}

}  // namespace quarvik::map_host

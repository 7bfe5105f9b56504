// SPDX-License-Identifier: MIT
#include "map_host/gdal_guards.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_http.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "map_host/sqlite_bounds.h"
#include "map_host/vsi_filter.h"

namespace quarvik::map_host {
namespace {

std::atomic<int> forbidding_policies{0};
std::atomic<int64_t> refused_requests{0};

}  // namespace

bool NetworkForbidden();
void RefuseRequest(const char* what);

namespace {

// The local file system: anything but a regular file or a folder (or a name
// that does not exist yet) is refused before it is opened.
class LocalFileFilter : public VsiFilter {
 public:
  bool Refuses(const char* path, bool for_open) override {
    if (!for_open || path == nullptr) return false;
    struct stat st {};
    if (::stat(path, &st) != 0) return false;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return false;
    CPLError(CE_Failure, CPLE_OpenFailed,
             "%s is not a regular file or a folder (a FIFO, socket or device "
             "is never opened)",
             path);
    return true;
  }
};

// A network file system: nothing at all while the network is forbidden.
class NetworkFilter : public VsiFilter {
 public:
  bool Refuses(const char* path, bool /*for_open*/) override {
    if (!NetworkForbidden()) return false;
    RefuseRequest(path);
    return true;
  }
};

// GDAL's HTTP layer (CPLHTTPFetch: a GeoJSON's crs link, a GML schema, a
// WFS or WMS, ...): answered with an error while the network is forbidden.
CPLHTTPResult* RefuseFetch(const char* url, CSLConstList /*options*/,
                           GDALProgressFunc /*progress*/,
                           void* /*progress_arg*/,
                           CPLHTTPFetchWriteFunc /*write*/, void* /*write_arg*/,
                           void* /*user_data*/) {
  if (!NetworkForbidden()) return nullptr;  // GDAL's own fetch
  RefuseRequest(url);
  auto* result =
      static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
  result->nStatus = 1;
  result->pszErrBuf =
      CPLStrdup(CPLSPrintf("%s is on the network; give --allow-network to "
                           "open it",
                           url != nullptr ? url : "a request"));
  return result;
}

// GDAL's network file systems, and any it has that this list lacks: every
// prefix GDAL knows that names one of these schemes.
bool IsNetworkPrefix(std::string_view prefix) {
  static constexpr std::string_view kNetwork[] = {
      "/vsicurl", "/vsis3",    "/vsigs",      "/vsiaz",  "/vsiadls",
      "/vsioss",  "/vsiswift", "/vsiwebhdfs", "/vsihdfs"};
  for (std::string_view network : kNetwork) {
    if (prefix.starts_with(network)) return true;
  }
  return false;
}

}  // namespace

bool NetworkForbidden() { return forbidding_policies.load() > 0; }

void RefuseRequest(const char* what) {
  ++refused_requests;
  CPLError(CE_Failure, CPLE_AppDefined,
           "%s is on the network; give --allow-network to open it",
           what != nullptr ? what : "a request");
}

void InstallGdalGuards() {
  static std::once_flag once;
  std::call_once(once, [] {
    VsiFilter::Install("", std::make_unique<LocalFileFilter>());
    char** prefixes = VSIGetFileSystemsPrefixes();
    for (char** prefix = prefixes; prefix && *prefix; ++prefix) {
      if (IsNetworkPrefix(*prefix)) {
        VsiFilter::Install(*prefix, std::make_unique<NetworkFilter>());
      }
    }
    CSLDestroy(prefixes);
    CPLHTTPSetFetchCallback(RefuseFetch, nullptr);
    BoundSqliteStatements();
  });
}

void PutHttpGuardInFront() {
  InstallGdalGuards();
  if (!NetworkForbidden()) return;  // the application's handler stays
  // In GDAL's one slot for every thread, and in front of the calling
  // thread's own.
  CPLHTTPSetFetchCallback(RefuseFetch, nullptr);
  CPLHTTPPushFetchCallback(RefuseFetch, nullptr);
}

NetworkPolicy::NetworkPolicy(bool allow) : allow_(allow) {
  InstallGdalGuards();
  if (!allow_) ++forbidding_policies;
}

NetworkPolicy::~NetworkPolicy() {
  if (!allow_) --forbidding_policies;
}

int64_t NetworkPolicy::RefusedRequests() { return refused_requests.load(); }

}  // namespace quarvik::map_host

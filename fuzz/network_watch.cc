// SPDX-License-Identifier: MIT
#include "network_watch.h"

#include <arpa/inet.h>
#include <cpl_conv.h>
#include <dlfcn.h>
#include <libpq-fe.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "fuzz_support.h"

namespace quarvik::fuzz {
namespace {

// Stands in for connect(), getaddrinfo() and PQconnectdb() so that network use is counted and
// mostly refused, while a detached thread answers HTTP on a loopback port. The replacements and
// that thread add to shared atomics and a mutex-guarded list, which TakeNetworkCounts reads and
// empties. WatchNetwork has to run first: until it does, the port is 0 and no listener exists.
std::atomic<int> listener_port{0};
std::atomic<int> requests{0};
std::atomic<int> outgoing{0};
std::atomic<int> database{0};
std::mutex connections_mutex;
std::vector<std::string> connections;

// Accepts and counts every connection, answering 404 at once.
void Listen(int listener) {
  for (;;) {
    pollfd ready{listener, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    // Counted on accept, before any read, so a client that sends nothing still counts as a
    // request.
    ++requests;
    char buffer[4096];
    (void)::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
    // An array rather than a pointer, so sizeof gives the text's length plus its NUL, which the
    // send leaves out.
    const char answer[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    (void)::send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
    ::close(client);
  }
}

// Whether the code at `address` is libpq's.
bool FromLibpq(const void* address) {
  // dladdr finds the loaded object holding the address; its path only has to contain "libpq", so
  // "/usr/lib/libpq.so.5" matches.
  Dl_info info{};
  return ::dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
         std::strstr(info.dli_fname, "libpq") != nullptr;
}

bool IsListener(const sockaddr* address, socklen_t length) {
  // Family and length are tested before the cast, so a shorter address is never read as a
  // sockaddr_in.
  if (address->sa_family != AF_INET || length < sizeof(sockaddr_in)) {
    return false;
  }
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  return in->sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
         ntohs(in->sin_port) == listener_port.load();
}

template <typename Function>
Function Next(const char* name) {
  // RTLD_NEXT starts the search after this object; a plain lookup could find the replacement
  // itself and recurse without end.
  void* next = ::dlsym(RTLD_NEXT, name);
  if (next == nullptr) Fail(std::string("no ") + name + " to call");
  return reinterpret_cast<Function>(next);
}

}  // namespace

void WatchNetwork() {
  // The static's initializer runs once, even with concurrent callers; later calls do nothing.
  static const bool started = [] {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one and getsockname writes it back here.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address),
                      &length) != 0) {
      Fail("cannot listen on the loopback address");
    }
    // Stored before the proxy is set, because IsListener compares against it and would refuse
    // GDAL's connections otherwise.
    listener_port = ntohs(address.sin_port);
    std::thread(Listen, listener).detach();
    const std::string proxy = "127.0.0.1:" + std::to_string(listener_port);
    CPLSetConfigOption("GDAL_HTTP_PROXY", proxy.c_str());
    CPLSetConfigOption("GDAL_HTTP_TIMEOUT", "2");
    CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", "0");
    // No service file or password file of this machine's.
    ::setenv("PGSERVICEFILE", "/nonexistent-dir/pg_service.conf", 1);
    ::setenv("PGPASSFILE", "/nonexistent-dir/pgpass", 1);
    ::unsetenv("PGCONNECT_TIMEOUT");
    ::unsetenv("PGSERVICE");
    return true;
  }();
  (void)started;
}

std::string ListenerUrl() {
  return "http://127.0.0.1:" + std::to_string(listener_port.load());
}

NetworkCounts TakeNetworkCounts() {
  NetworkCounts counts;
  // exchange reads and zeroes in one step, so an increment from another thread lands in this
  // result or the next one.
  counts.requests = requests.exchange(0);
  counts.outgoing = outgoing.exchange(0);
  counts.database = database.exchange(0);
  std::lock_guard<std::mutex> lock(connections_mutex);
  counts.connections.swap(connections);
  return counts;
}

}  // namespace quarvik::fuzz

// The process's own connect(), getaddrinfo() and PQconnectdb(), found before
// the C library's and libpq's by every library the fuzzer loads.
extern "C" int connect(int socket, const sockaddr* address, socklen_t length) {
  using quarvik::fuzz::FromLibpq;
  using quarvik::fuzz::IsListener;
  static const auto next =
      quarvik::fuzz::Next<int (*)(int, const sockaddr*, socklen_t)>("connect");
  const bool network = address != nullptr && (address->sa_family == AF_INET ||
                                              address->sa_family == AF_INET6);
  // Taken directly in this function, since inside a helper the return address would point back
  // here instead of at the caller.
  const bool libpq = FromLibpq(__builtin_return_address(0));
  if (libpq) {
    // A database source: never reached, wherever it points.
    ++quarvik::fuzz::database;
    // A Unix socket path gets ENOENT, as if no server had created it.
    errno = network ? ECONNREFUSED : ENOENT;
    return -1;
  }
  // Other families, such as Unix sockets, pass through when the caller is not libpq.
  if (network && !IsListener(address, length)) {
    ++quarvik::fuzz::outgoing;
    errno = ECONNREFUSED;
    return -1;
  }
  return next(socket, address, length);
}

extern "C" int getaddrinfo(const char* node, const char* service,
                           const addrinfo* hints, addrinfo** result) {
  static const auto next = quarvik::fuzz::Next<int (*)(
      const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
  if (node != nullptr && std::strcmp(node, "localhost") != 0) {
    addrinfo numeric{};
    if (hints != nullptr) numeric = *hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    const int status = next(node, service, &numeric, result);
    if (status != EAI_NONAME) return status;
    // A name that needs a lookup: none is made.
    if (quarvik::fuzz::FromLibpq(__builtin_return_address(0))) {
      ++quarvik::fuzz::database;
    } else {
      ++quarvik::fuzz::outgoing;
    }
    return EAI_NONAME;
  }
  return next(node, service, hints, result);
}

extern "C" PGconn* PQconnectdb(const char* conninfo) {
  static const auto next =
      quarvik::fuzz::Next<PGconn* (*)(const char*)>("PQconnectdb");
  {
    // The block ends before the real call, so the lock is not held while libpq connects.
    std::lock_guard<std::mutex> lock(quarvik::fuzz::connections_mutex);
    quarvik::fuzz::connections.emplace_back(conninfo ? conninfo : "");
  }
  return next(conninfo);
}

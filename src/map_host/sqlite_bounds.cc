// SPDX-License-Identifier: MIT
#include "map_host/sqlite_bounds.h"

#include <sqlite3.h>

#include <chrono>
#include <mutex>

namespace quarvik::map_host {
namespace {

using Clock = std::chrono::steady_clock;

// A gap this long between two calls of the handler means SQLite handed a
// row back (or finished) in between: a new stretch of computing begins.
constexpr auto kNewStretch = std::chrono::milliseconds(200);
// The handler runs after this many of SQLite's virtual machine steps.
constexpr int kStepsPerCall = 10000;

// The bound, set once before the first connection is given it.
std::chrono::milliseconds step_limit = kSqliteStepLimit;

// What the handler of one connection knows; freed when it closes.
struct Stretch {
  Clock::time_point began;
  Clock::time_point last_call;
};

int OnProgress(void* data) {
  auto* stretch = static_cast<Stretch*>(data);
  const Clock::time_point now = Clock::now();
  if (now - stretch->last_call > kNewStretch) stretch->began = now;
  stretch->last_call = now;
  // Non-zero interrupts the statement.
  return now - stretch->began > step_limit;
}

int OnTrace(unsigned event, void* data, void* /*p*/, void* /*x*/) {
  auto* stretch = static_cast<Stretch*>(data);
  if (event == SQLITE_TRACE_STMT) {
    stretch->began = stretch->last_call = Clock::now();
  } else if (event == SQLITE_TRACE_CLOSE) {
    delete stretch;
  }
  return 0;
}

int OnOpen(sqlite3* db, const char** /*error*/,
           const sqlite3_api_routines* /*api*/) {
  auto* stretch = new Stretch{Clock::now(), Clock::now()};
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_CLOSE, OnTrace,
                   stretch);
  sqlite3_progress_handler(db, kStepsPerCall, OnProgress, stretch);
  return SQLITE_OK;
}

}  // namespace

void BoundSqliteStatements(std::chrono::milliseconds limit) {
  static std::once_flag once;
  std::call_once(once, [limit] {
    step_limit = limit;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(OnOpen));
  });
}

}  // namespace quarvik::map_host

// SPDX-License-Identifier: MIT
// The bound on SQLite's computing: a statement that computes past it
// without handing back a row is interrupted; one that hands rows back, or
// ends, is not, however long its reader takes between rows.
#include "map_host/sqlite_bounds.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

namespace quarvik::map_host {
namespace {

using std::chrono::milliseconds;

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalizer {
  void operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
  }
};

TEST(SqliteBounds, ComputingPastTheBoundIsInterruptedRowsAreNot) {
  BoundSqliteStatements(milliseconds(500));
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, Closer> db(raw);
  const struct {
    const char* sql;
    int rows_read;    // read, with a pause longer than the bound after each
    int last_status;  // of the last step
  } cases[] = {
      // Runs for ever without a row.
      {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
       "SELECT count(*) FROM c",
       0, SQLITE_INTERRUPT},
      // A row at a time, each quick, the reader slow: never interrupted.
      {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
       "LIMIT 3) SELECT x FROM c",
       3, SQLITE_DONE},
      {"SELECT 1", 1, SQLITE_DONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    sqlite3_stmt* prepared = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), c.sql, -1, &prepared, nullptr),
              SQLITE_OK);
    std::unique_ptr<sqlite3_stmt, Finalizer> statement(prepared);
    int rows = 0;
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
      ++rows;
      std::this_thread::sleep_for(milliseconds(600));
    }
    EXPECT_EQ(rows, c.rows_read);
    EXPECT_EQ(status, c.last_status) << sqlite3_errmsg(db.get());
  }
}

}  // namespace
}  // namespace quarvik::map_host

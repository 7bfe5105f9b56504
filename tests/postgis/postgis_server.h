// SPDX-License-Identifier: MIT
// A real PostgreSQL server with PostGIS for one test: made in a folder of its
// own by scripts/postgis.sh (initdb, a Unix socket, no TCP port, a password,
// every statement logged), with the sample data loaded; stopped and removed
// with the object.
#ifndef QUARVIK_TESTS_POSTGIS_POSTGIS_SERVER_H_
#define QUARVIK_TESTS_POSTGIS_POSTGIS_SERVER_H_

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace quarvik::testing {

class PostgisServer {
 public:
  // Starts the server and loads the sample data; `ok()` says whether it
  // did, `failure()` why not.
  PostgisServer();
  ~PostgisServer();
  PostgisServer(const PostgisServer&) = delete;
  PostgisServer& operator=(const PostgisServer&) = delete;

  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

  // A connection string naming the sample database with the password.
  std::string Connection() const;
  const std::string& password() const { return password_; }
  // The service file naming the database as the service "quarvik2005".
  std::string ServiceFile() const;
  // What the server logged so far (every statement it ran).
  std::string Log() const;
  // The server's main process.
  pid_t MainProcess() const;

  // Stops the server (fast shutdown); true when it stopped.
  bool Stop();

 private:
  // Runs scripts/postgis.sh with `arguments`; "" when it succeeded, else
  // what it printed.
  std::string Script(const std::string& arguments_line) const;
  // Starts scripts/postgis.sh watch: should this process be killed, the
  // server is stopped and its folder removed all the same.
  void Watch();

  std::filesystem::path folder_;
  std::string password_;
  std::string failure_;
  bool running_ = false;
  pid_t watcher_ = -1;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_POSTGIS_POSTGIS_SERVER_H_

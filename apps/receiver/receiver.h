// SPDX-License-Identifier: MIT
// The sample activator's work: on each start it takes the command document
// from the installation's work file, keeps a copy, checks that it is a
// complete Kalvex document, and reports what Morvane is asked to open.
#ifndef QUARVIK_RECEIVER_RECEIVER_H_
#define QUARVIK_RECEIVER_RECEIVER_H_

#include <filesystem>
#include <string>
#include <vector>

namespace quarvik::receiver {

inline constexpr int kAccepted = 0;
inline constexpr int kRejected = 1;  // no work file, or not a sound document
inline constexpr int kBadUsage = 2;  // not exactly one argument

// How many elements under the root a report lists one by one.
inline constexpr std::size_t kElementsShown = 12;

struct ReceiveOutcome {
  int exit_status = kRejected;
  std::string report;  // UTF-8 lines, the same text as appended to the log
  // Set when the request could not be kept (no log line may say so): told
  // on standard error whatever the account's settings.
  std::string failure;
};

// Handles one start of the activator of the installation at `install_root`
// (which holds bin/, Work/Quarvik2005.shl and, made on demand, Received/
// with the copies and receiver.log). `arguments` are the program's
// arguments without its name.
ReceiveOutcome Receive(const std::filesystem::path& install_root,
                       const std::vector<std::string>& arguments);

// The install root of an activator at `program` (root/bin/Tondrake.Exe).
std::filesystem::path InstallRootOf(const std::filesystem::path& program);

}  // namespace quarvik::receiver

#endif  // QUARVIK_RECEIVER_RECEIVER_H_

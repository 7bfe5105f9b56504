// SPDX-License-Identifier: MIT
// One installation and one map on which each of the three actions can run
// again and again, each run on a fresh load of the map: a Morvane
// installation (support/install_sandbox.h), borings with com, job and bor
// values and a layer parameter file, two of them selected, and a selected line
// graphic.
#ifndef QUARVIK_TESTS_RELIABILITY_ACTION_WORLD_H_
#define QUARVIK_TESTS_RELIABILITY_ACTION_WORLD_H_

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "faulty_host.h"
#include "hand_off/action_context.h"
#include "platform/test_env.h"
#include "support/install_sandbox.h"

namespace quarvik::testing {

enum class Action { kHotlink, kSection, kSelection };

const char* ActionName(Action action);
std::string_view ActionArgument(Action action);

class ActionWorld {
 public:
  ActionWorld();

  // A complete document standing for the last hand-off before the run.
  static constexpr std::string_view kPreviousDocument =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n"
      " <Form FormPage=\"previous\"/>\r\n</Kalvex>\r\n";

  // Puts the previous document in the work file.
  void WritePrevious() const;
  // Runs `action` once on a fresh load of the map with `env`, its host
  // behind `faults`: armed for the action itself (the load is not counted),
  // its call count afterwards the action's.
  void Run(Action action, platform::Env& env,
           const std::shared_ptr<HostFaults>& faults, int fail_at) const;

  std::string WorkFileBytes() const;
  // Entries of the Work folder other than the work file.
  std::vector<std::string> Leftovers() const;
  const std::string& root() const { return sandbox_.root(); }

 private:
  InstallSandbox sandbox_;
  std::string map_;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_RELIABILITY_ACTION_WORLD_H_

// SPDX-License-Identifier: MIT
// What every action suite stands on, whatever the host: a Morvane
// installation (support/install_sandbox.h) with the activator that logs its
// arguments, a recording platform on its settings store, the action context,
// and the host under test (contract::MakeContractHost, from the host's own
// adapter) opening a scene whose data folder holds the layers' parameter
// files. The suites are written once, as case tables in tests/cases, and
// linked into one test program per host; CTest names read HOST.SUITE.CASE.
#ifndef QUARVIK_TESTS_ACTIONS_ACTION_SUITE_H_
#define QUARVIK_TESTS_ACTIONS_ACTION_SUITE_H_

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cases/scene_cases.h"
#include "hand_off/action_context.h"
#include "host/host.h"
#include "host_contract/contract_host.h"
#include "platform/test_env.h"
#include "support/install_sandbox.h"

namespace quarvik::actions {

class ActionSuite : public ::testing::Test {
 protected:
  ActionSuite();
  ~ActionSuite() override;

  // A scene of `layers` on the data folder: a window of 1000 x 800 pixels
  // showing (0 0, 1000 800), so a pixel is a map unit.
  contract::Scene NewScene(std::vector<contract::SceneLayer> layers);
  // Opens `scene` on the host under test (closing the one open before).
  void Open(const contract::Scene& scene);
  std::shared_ptr<host::IMap> FocusMap() const;

  // data/<layer>.lqp, bytes as given (Windows-1252).
  void WriteParameters(std::string_view layer, std::string_view bytes);
  // Regional settings with a decimal comma and a full stop between groups.
  void UseDecimalComma();
  void Arm(const std::optional<cases::Fault>& fault);

  // The work file as the last hand-off before the action left it.
  void WriteWorkFile(std::string_view bytes);
  std::string WorkFile() const;
  bool WorkFileExists() const;
  std::vector<std::string> WorkFolderEntries() const;
  std::string ActivatorPath() const;
  // The activator was started once, with `argument`, after `document` was
  // written exactly (checked as XML too unless `xml` is false).
  void ExpectHandedOff(std::string_view argument, const std::string& document,
                       bool xml = true);
  // Nothing was started and the work file is as `previous` left it (absent
  // when null).
  void ExpectNothingHandedOff(const char* previous = nullptr);

  testing::InstallSandbox sandbox_;
  std::unique_ptr<platform::TestEnv> env_;
  hand_off::ActionContext context_;
  std::unique_ptr<contract::ContractHost> host_;
  std::shared_ptr<host::IApplication> application_;
};

// The name of a case table's row, for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace quarvik::actions

#endif  // QUARVIK_TESTS_ACTIONS_ACTION_SUITE_H_

// SPDX-License-Identifier: MIT
// The table of warnings users meet, on the command line: each case's one
// warning is one "Warning:" line on standard error (none without one), its
// message box a "message:" line, and -q silences the warning only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/program_run.h"
#include "cases/user_warning_cases.h"
#include "hand_off/install_sandbox.h"

namespace quarvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class UserWarningsCli : public ::testing::TestWithParam<UserWarningCase> {
 protected:
  void SetUp() override {
    sandbox_.InstallActivator();
    const UserWarningCase& c = GetParam();
    TempDir& dir = sandbox_.temp();
    dir.WriteFile("data/borings.geojson", WarnedBorings(c));
    if (*c.parameters != '\0') dir.WriteFile("data/Borings.lqp", c.parameters);
    std::string selection;
    for (const int id : c.selected) {
      selection += (selection.empty() ? "" : ", ") + std::to_string(id);
    }
    dir.WriteFile("map.json",
                  R"({"maps": [{"extent": [550000, 6200000, 560000, 6208000],)"
                  R"( "layers": [{"name": "Borings", "source": )"
                  R"("data/borings.geojson", "selection": [)" +
                      selection + "]}]}]}");
  }

  ProgramResult Run(bool quiet) {
    const UserWarningCase& c = GetParam();
    std::vector<std::string> args = {
        "--map",      sandbox_.temp().Sub("map.json"),
        "--registry", sandbox_.store_path(),
        "--locale",   c.locale};
    if (quiet) args.push_back("-q");
    switch (c.action) {
      case WarnedAction::kHotlink:
        args.insert(args.end(),
                    {"hotlink", "--at", std::to_string(kWarnedPoints[0][0]),
                     std::to_string(kWarnedPoints[0][1])});
        break;
      case WarnedAction::kSelection:
        args.insert(args.end(), {"selection", "--number", c.typed});
        break;
      case WarnedAction::kSection:
        args.insert(args.end(),
                    {"section", "--layer", "Borings", "--distance", c.typed});
        break;
    }
    return RunProgram(QUARVIK2005_PATH, args,
                      CleanEnvironment(sandbox_.temp().Sub("home")),
                      sandbox_.temp().path().string());
  }

  InstallSandbox sandbox_;
};

TEST_P(UserWarningsCli, WarnsOnStandardErrorUnlessQuiet) {
  const UserWarningCase& c = GetParam();
  const ProgramResult run = Run(false);
  const std::string warning =
      *c.warning == '\0' ? "" : "Warning: " + std::string(c.warning) + "\n";
  EXPECT_EQ(run.err, warning);
  if (*c.message != '\0') {
    EXPECT_THAT(run.out, HasSubstr("message: " + std::string(c.message)));
  } else {
    EXPECT_THAT(run.out, Not(HasSubstr("message: ")));
  }
  const ProgramResult quiet = Run(true);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, run.out);
  EXPECT_EQ(quiet.exit_status, run.exit_status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserWarningsCli, ::testing::ValuesIn(UserWarningCases()),
    [](const ::testing::TestParamInfo<UserWarningCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace quarvik::testing

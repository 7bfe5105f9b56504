// SPDX-License-Identifier: GPL-2.0-or-later
#include "morvane_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "apps/program_run.h"

namespace quarvik::testing {

MorvaneSandbox::MorvaneSandbox() : samples_(sandbox_.temp().Sub("map")) {
  sandbox_.InstallActivatorProgram(QUARVIK_RECEIVER_PROGRAM);
  std::filesystem::copy(QUARVIK_SAMPLE_FOLDER, samples_,
                        std::filesystem::copy_options::recursive);
  // The store keeps the Path when the library registers itself in it.
  const std::string home = sandbox_.temp().path().string();
  ProgramResult registered =
      RunProgram(QUARVIK_PROGRAM, {"--registry", store(), "register"},
                 CleanEnvironment(home), home);
  EXPECT_EQ(registered.exit_status, 0) << registered.out << registered.err;
}

}  // namespace quarvik::testing

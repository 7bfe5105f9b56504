// SPDX-License-Identifier: GPL-2.0-or-later
#include "morvane_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/program_run.h"

namespace quarvik::testing {
namespace fs = std::filesystem;

MorvaneSandbox::MorvaneSandbox() {
  install_root_ = dir_.Sub("Morvane");
  store_ = dir_.Sub("registry.reg");
  samples_ = dir_.Sub("map");
  fs::create_directories(install_root_ + "/Work");
  fs::create_directories(install_root_ + "/bin");
  fs::copy_file(QUARVIK_RECEIVER_PROGRAM, install_root_ + "/bin/Tondrake.Exe");
  fs::copy(QUARVIK_SAMPLE_FOLDER, samples_, fs::copy_options::recursive);

  std::string escaped;
  for (char c : install_root_) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  std::ofstream store(store_, std::ios::binary);
  store << "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
           "\"Path\"=\""
        << escaped << "\"\r\n";
  EXPECT_TRUE(store.good());
  store.close();
  // The store keeps the Path when the library registers itself in it.
  ProgramResult registered =
      RunProgram(QUARVIK_PROGRAM, {"--registry", store_, "register"},
                 CleanEnvironment(dir_.path().string()), dir_.path().string());
  EXPECT_EQ(registered.exit_status, 0) << registered.out << registered.err;
}

}  // namespace quarvik::testing

// SPDX-License-Identifier: GPL-2.0-or-later
// A Morvane installation for the QGIS tests: the install root with its Work
// folder and the sample receiver as bin/Tondrake.Exe, a settings store with
// the component library registered (by `quarvik2005 register`, as a user
// does) and the install root's Path, and the sample map's data.
#ifndef QUARVIK_TESTS_QGIS_HOST_MORVANE_SANDBOX_H_
#define QUARVIK_TESTS_QGIS_HOST_MORVANE_SANDBOX_H_

#include <string>

#include "support/temp_dir.h"

namespace quarvik::testing {

class MorvaneSandbox {
 public:
  // Fails the test when the installation cannot be made.
  MorvaneSandbox();

  const std::string& store() const { return store_; }
  const std::string& install_root() const { return install_root_; }
  // The copy of the sample map's folder (map.json, data/).
  const std::string& samples() const { return samples_; }
  std::string work_file() const {
    return install_root_ + "/Work/Quarvik2005.shl";
  }
  // The folder where the receiver keeps each request as NNNN-WORD.xml.
  std::string received() const { return install_root_ + "/Received"; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string store_;
  std::string install_root_;
  std::string samples_;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_QGIS_HOST_MORVANE_SANDBOX_H_

// SPDX-License-Identifier: GPL-2.0-or-later
// A Morvane installation for the QGIS tests: the one fake installation
// (support/install_sandbox.h) with the sample receiver as bin/Tondrake.Exe,
// its settings store with the component library registered (by
// `quarvik2005 register`, as a user does) beside the install root's Path,
// and the sample map's data.
#ifndef QUARVIK_TESTS_QGIS_HOST_MORVANE_SANDBOX_H_
#define QUARVIK_TESTS_QGIS_HOST_MORVANE_SANDBOX_H_

#include <string>

#include "support/install_sandbox.h"

namespace quarvik::testing {

class MorvaneSandbox {
 public:
  // Fails the test when the installation cannot be made.
  MorvaneSandbox();

  const std::string& store() const { return sandbox_.store_path(); }
  const std::string& install_root() const { return sandbox_.root(); }
  // The copy of the sample map's folder (map.json, data/).
  const std::string& samples() const { return samples_; }
  std::string work_file() const { return sandbox_.NativeWorkFile(); }
  // The folder where the receiver keeps each request as NNNN-WORD.xml.
  std::string received() const { return install_root() + "/Received"; }

 private:
  InstallSandbox sandbox_;
  std::string samples_;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_QGIS_HOST_MORVANE_SANDBOX_H_

// SPDX-License-Identifier: MIT
#include "bench_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace quarvik::bench {

// Makes a uniquely named folder under the system's temporary directory and deletes its whole tree
// on destruction.
BenchFolder::BenchFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quarvik-bench-XXXXXX")
          .string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  path_ = pattern;
}

BenchFolder::~BenchFolder() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quarvik::bench

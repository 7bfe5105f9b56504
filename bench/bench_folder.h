// SPDX-License-Identifier: MIT
// A fresh temporary folder for one benchmark run, removed afterwards.
#ifndef QUARVIK_BENCH_BENCH_FOLDER_H_
#define QUARVIK_BENCH_BENCH_FOLDER_H_

#include <filesystem>
#include <string>

namespace quarvik::bench {

class BenchFolder {
 public:
  BenchFolder();
  ~BenchFolder();
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  std::string Sub(const std::string& relative) const {
    return (path_ / relative).string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quarvik::bench

#endif  // QUARVIK_BENCH_BENCH_FOLDER_H_

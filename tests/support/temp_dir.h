// SPDX-License-Identifier: MIT
// A fresh folder for one test, removed with everything in it afterwards.
#ifndef QUARVIK_TESTS_SUPPORT_TEMP_DIR_H_
#define QUARVIK_TESTS_SUPPORT_TEMP_DIR_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace quarvik::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / relative, as a string.
  std::string Sub(std::string_view relative) const;
  // Writes `bytes` to path() / relative, creating folders; returns the path.
  std::string WriteFile(std::string_view relative,
                        std::string_view bytes) const;
  // The whole content of a file as bytes; "" when it does not exist.
  static std::string ReadFile(const std::string& path);

 private:
  std::filesystem::path path_;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_SUPPORT_TEMP_DIR_H_

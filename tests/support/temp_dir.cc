// SPDX-License-Identifier: MIT
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace quarvik::testing {
namespace {

// Paths cross as UTF-8 on every platform (a narrow path would be read in
// the ANSI code page on Windows).
std::filesystem::path FromUtf8(std::string_view text) {
  // The char8_t type is what makes path take the bytes as UTF-8.
  return std::filesystem::path(std::u8string(
      reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string ToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

// Tries up to 100 random names and throws if none could be created, so a constructed TempDir has a
// folder of its own.
TempDir::TempDir() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  // Both ends are included: 0 to 35 covers the 36 characters and leaves out the terminating zero
  // at index 36.
  std::uniform_int_distribution<int> pick(0, 35);
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "quarvik-test-";
    for (int i = 0; i < 8; ++i) name.push_back(kLetters[pick(random)]);
    std::error_code error;
    // Gives false for a folder that already exists, so one belonging to another test is not taken
    // over. Errors also just lead to the next name.
    if (std::filesystem::create_directory(base / name, error)) {
      path_ = base / name;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal; an exception leaving a
  // destructor would end the test program.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Sub(std::string_view relative) const {
  return ToUtf8(path_ / FromUtf8(relative));
}

std::string TempDir::WriteFile(std::string_view relative,
                               std::string_view bytes) const {
  const std::filesystem::path file = path_ / FromUtf8(relative);
  // An ofstream does not create missing folders, so they must exist before it opens the file.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + ToUtf8(file));
  return ToUtf8(file);
}

std::string TempDir::ReadFile(const std::string& path) {
  std::ifstream in(FromUtf8(path), std::ios::binary);
  // A file that cannot be opened looks the same to the caller as an empty one.
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quarvik::testing

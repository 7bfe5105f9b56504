// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

namespace quarvik::fuzz {
namespace {

// Gives the fuzz targets a temporary folder, small file helpers and the way to end on a broken
// property. The folder is made by the first call of ScratchFolder and removed with its contents at
// a normal exit; Fail aborts, which skips the destructor and leaves the folder behind.
class Scratch {
 public:
  Scratch() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "quarvik-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& ScratchFolder() {
  static Scratch scratch;
  return scratch.path();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(
      std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path);
}

// A file that cannot be opened reads as empty; FileExists tells the two apart.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// Bytes that are not valid UTF-8 become U+FFFD, where the default handler would throw.
std::string JsonString(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The abort is what makes libFuzzer report the input as a crash.
void Fail(std::string_view what) {
  std::cerr << "PROPERTY FAILED: " << what << std::endl;
  std::abort();
}

void QuietGdal() {
  // Maps come from strangers: a fuzzed source naming a URL must not reach
  // out. Every HTTP request goes to a proxy that is not there.
  CPLSetConfigOption("GDAL_HTTP_PROXY", "127.0.0.1:9");
  // One second and no retry, so that a request to the dead proxy costs a run little time.
  CPLSetConfigOption("GDAL_HTTP_TIMEOUT", "1");
  CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", "0");
  CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", ".none");
  CPLSetErrorHandler(CPLQuietErrorHandler);
}

}  // namespace quarvik::fuzz

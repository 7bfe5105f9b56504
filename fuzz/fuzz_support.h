// SPDX-License-Identifier: MIT
// What the fuzz targets share: a scratch folder that lives as long as the
// fuzzing process, files written into it, and a check that stops the run
// with a report when a property does not hold.
#ifndef QUARVIK_FUZZ_FUZZ_SUPPORT_H_
#define QUARVIK_FUZZ_FUZZ_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quarvik::fuzz {

// A fresh folder under $TMPDIR, removed when the process ends normally.
const std::string& ScratchFolder();

// Writes `bytes` to `path` (a native path), replacing it.
void WriteFile(const std::string& path, std::string_view bytes);
// The bytes of the file at `path`; "" when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// `text` as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

// Prints `what` and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(std::string_view what);

// Keeps GDAL off the network and quiet for the whole process.
void QuietGdal();

}  // namespace quarvik::fuzz

#define QUARVIK_FUZZ_CHECK(condition, what)                     \
  do {                                                          \
    if (!(condition)) ::quarvik::fuzz::Fail(std::string(what)); \
  } while (false)

#endif  // QUARVIK_FUZZ_FUZZ_SUPPORT_H_

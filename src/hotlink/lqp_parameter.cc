// SPDX-License-Identifier: MIT
#include "hotlink/lqp_parameter.h"

#include <memory>
#include <string>

#include "hand_off/install.h"
#include "platform/error.h"
#include "platform/text.h"

namespace quarvik::hotlink {
namespace {

constexpr std::string_view kMissingFileMessage = "LQP fil findes ikke: ";
constexpr std::string_view kReadErrorMessage = "Fejl i ReadLQPParameter\r\n";

// The value a raw (Windows-1252) line gives for `needle` (key and "="), if
// the line holds it.
bool ValueOfLine(const std::string& line, const std::string& needle,
                 std::string* value) {
  const std::size_t at = line.find(needle);
  if (at == std::string::npos) return false;
  // One byte is one character in the code page, so the cut is by bytes.
  const std::string raw = line.substr(at + needle.size(), kMaxParameterLength);
  *value = platform::UpperCaseCp1252(platform::Cp1252ToUtf8(raw));
  return true;
}

}  // namespace

bool ReadLQPParameter(platform::Env& env, std::string_view path,
                      std::string_view key, std::string* value) {
  std::unique_ptr<platform::LineReader> reader;
  try {
    if (!hand_off::FileExists(env, path)) {
      env.ShowMessage(std::string(kMissingFileMessage) + std::string(path));
      return false;
    }
    // The key is compared with the file's own bytes.
    const std::string needle = platform::Utf8ToCp1252(key) + "=";
    reader = env.NewLineReader(path);
    std::string line;
    while (reader->ReadLine(&line)) {
      ValueOfLine(line, needle, value);
    }
  } catch (const std::exception& error) {
    const auto* runtime = dynamic_cast<const platform::RuntimeError*>(&error);
    const std::string description =
        runtime != nullptr ? runtime->description() : error.what();
    if (reader) {
      try {
        reader->Close();
      } catch (const std::exception&) {
        // Closing after a failure: errors are ignored.
      }
    }
    env.ShowMessage(std::string(kReadErrorMessage) + description);
    return false;
  }
  try {
    reader->Close();
  } catch (const std::exception&) {
    // An error while closing a file read to its end is ignored.
  }
  return true;
}

}  // namespace quarvik::hotlink

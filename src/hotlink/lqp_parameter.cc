// SPDX-License-Identifier: MIT
#include "hotlink/lqp_parameter.h"

#include <memory>
#include <string>
#include <utility>

#include "hand_off/install.h"
#include "hotlink/parameter_file.h"
#include "platform/error.h"

namespace quarvik::hotlink {
namespace {

constexpr std::string_view kMissingFileMessage = "LQP fil findes ikke: ";
constexpr std::string_view kReadErrorMessage = "Fejl i ReadLQPParameter\r\n";

// Sets *value to what the file gave for `key`, if it gave anything.
void KeepValue(const ParameterFileContents& contents, std::string_view key,
               std::string* value) {
  auto found = contents.values.find(key);
  if (found != contents.values.end()) *value = found->second.text;
}

}  // namespace

bool ReadLQPParameter(platform::Env& env, std::string_view path,
                      std::string_view key, std::string* value,
                      ParameterFileContents* seen) {
  std::unique_ptr<platform::LineReader> reader;
  try {
    if (!hand_off::FileExists(env, path)) {
      env.ShowMessage(std::string(kMissingFileMessage) + std::string(path));
      return false;
    }
    reader = env.NewLineReader(path);
    const std::string_view keys[] = {key};
    ParameterFileContents contents;
    try {
      ReadParameters(*reader, keys, &contents);
    } catch (const std::exception&) {
      // The value goes as far as the lines read before the failure.
      KeepValue(contents, key, value);
      throw;
    }
    KeepValue(contents, key, value);
    if (seen != nullptr) *seen = std::move(contents);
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

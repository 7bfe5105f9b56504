// SPDX-License-Identifier: MIT
#include "host_platform.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>
#include <utility>

#include "client/work_file_check.h"
#include "platform/diagnostics.h"
#include "platform/error.h"
#include "platform/posix/posix_env.h"
#include "platform/posix/posix_io.h"
#include "platform/registry_file.h"
#include "platform/text.h"

namespace quarvik::cli {

// Builds the platform a command runs on, turning bad settings into BadInput before any session
// starts. Open settles the store path, checks that file, settles the locale, and only then creates
// the POSIX platform and wraps it. The wrapper passes process starts on to the wrapped platform
// but keeps its own record of them and of message boxes, which callers read afterwards. The
// options copied at construction decide what is printed meanwhile.
std::string ChosenStorePath(const GlobalOptions& options) {
  std::string path = options.registry_path.empty()
                         ? platform::DefaultStorePath()
                         : options.registry_path;
  if (path.empty()) {
    throw BadInput(
        "no settings store: give --registry FILE or set "
        "QUARVIK2005_REGISTRY",
        "store");
  }
  return path;
}

// Tests run from file type to size to content, so a path reaches the content test only after the
// cheaper ones have passed. A missing path passes them all, because neither type test nor the size
// test applies to it.
void CheckStoreFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw BadInput(
        "settings store " + platform::CutInput(path) + " is not a file",
        "store", path);
  }
  const auto status = std::filesystem::status(path, error);
  // Must come before anything opens the path: opening a FIFO for reading can block until a writer
  // appears.
  if (std::filesystem::exists(status) &&
      !std::filesystem::is_regular_file(status)) {
    throw BadInput("settings store " + path +
                       " is not a regular file (a FIFO or device cannot be a "
                       "store)",
                   "store", path);
  }
  // A file of exactly the limit still passes. The shift by 20 turns bytes into whole megabytes for
  // the message, e.g. 3145728 >> 20 gives 3.
  if (std::filesystem::is_regular_file(status) &&
      std::filesystem::file_size(path, error) >
          platform::internal::kMaxWholeFileBytes) {
    throw BadInput(
        "settings store " + platform::CutInput(path) + " is larger than " +
            std::to_string(platform::internal::kMaxWholeFileBytes >> 20) +
            " MB",
        "store", path);
  }
  switch (platform::GetStoreFileState(path)) {
    case platform::StoreFileState::kMissing:
    case platform::StoreFileState::kRegistryExport:
      return;
    case platform::StoreFileState::kNotRegistryExport:
      throw BadInput(
          "settings store " + path +
              " is not a registry export (its first line is neither \"Windows "
              "Registry Editor Version 5.00\" nor \"REGEDIT4\")",
          "store", path);
    // Leaves the switch for the throw below it, the only way to get there from the listed states.
    case platform::StoreFileState::kUnreadable:
      break;
  }
  throw BadInput(
      "settings store " + platform::CutInput(path) + " cannot be read", "store",
      path);
}

std::string ChosenLocale(const GlobalOptions& options) {
  const std::string name =
      options.locale.empty() ? platform::DefaultLocaleName() : options.locale;
  if (!platform::RegionalSettings::IsKnownLocale(name)) {
    throw BadInput("unknown locale " + platform::QuotedInput(name) +
                   (options.locale.empty()
                        ? " (named by LC_ALL, LC_NUMERIC or LANG)"
                        : " (--locale)"));
  }
  return name;
}

std::unique_ptr<HostPlatform> HostPlatform::Open(const GlobalOptions& options) {
  std::string store_path = ChosenStorePath(options);
  CheckStoreFile(store_path);
  platform::PosixEnvOptions posix;
  // Copied, not moved: the path is needed again for the error text and for the constructor.
  posix.registry_path = store_path;
  posix.regional = platform::RegionalLocale{ChosenLocale(options)};
  std::unique_ptr<platform::Env> target;
  // The earlier check cannot rule out a failure here, since the file may change in between; the
  // platform's error is then reported as bad input too.
  try {
    target = platform::NewPosixEnv(std::move(posix));
  } catch (const platform::RuntimeError&) {
    throw BadInput(
        "settings store " + platform::CutInput(store_path) + " cannot be read",
        "store", store_path);
  }
  // std::make_unique cannot call the private constructor, hence the plain new.
  return std::unique_ptr<HostPlatform>(
      new HostPlatform(std::move(target), std::move(store_path), options));
}

HostPlatform::HostPlatform(std::unique_ptr<platform::Env> target,
                           std::string store_path, const GlobalOptions& options)
    : platform::EnvWrapper(std::move(target)),
      store_path_(std::move(store_path)),
      options_(options),
      print_messages_(!options.json) {}

void HostPlatform::ShowMessage(std::string_view text) {
  // Keeps the text as given; only the printed copy is put on one line.
  messages_.emplace_back(text);
  if (print_messages_)
    std::cout << "message: " << ShownText(OneLine(text)) << std::endl;
}

void HostPlatform::ShowWarning(std::string_view text) {
  PrintWarning(options_, std::string(text));
}

void HostPlatform::StartProcess(std::string_view program,
                                std::string_view argument) {
  // A finding only warns and the start goes ahead. The source is tested first because calling an
  // empty std::function throws.
  if (const auto finding = client::HandOffDiagnostic(
          argument, work_file_ ? work_file_() : std::string())) {
    PrintWarning(options_, platform::DiagnosticText(*finding));
  }
  platform::EnvWrapper::StartProcess(program, argument);
  // Recorded after the start, so an exception from it leaves no entry.
  process_starts_.push_back({std::string(program), std::string(argument)});
}

}  // namespace quarvik::cli

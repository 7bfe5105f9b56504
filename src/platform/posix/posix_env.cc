// SPDX-License-Identifier: MIT
#include "platform/posix/posix_env.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/posix/case_insensitive_path.h"
#include "platform/posix/posix_io.h"
#include "platform/profile_file.h"
#include "platform/registry_file_env.h"

namespace quarvik::platform {
namespace {

// A library loaded with dlopen, its symbols resolved at once and kept to
// itself.
class PosixSharedLibrary : public SharedLibrary {
 public:
  explicit PosixSharedLibrary(void* handle) : handle_(handle) {}
  // The handle belongs to this object, which is why it cannot be copied: a second owner would
  // close it again. After KeepLoaded() the library stays loaded, and so do the addresses Symbol()
  // gave out.
  ~PosixSharedLibrary() override {
    if (!keep_loaded_) ::dlclose(handle_);
  }
  PosixSharedLibrary(const PosixSharedLibrary&) = delete;
  PosixSharedLibrary& operator=(const PosixSharedLibrary&) = delete;

  void* Symbol(const char* name) const override {
    return ::dlsym(handle_, name);
  }
  void KeepLoaded() override { keep_loaded_ = true; }

 private:
  void* handle_;
  bool keep_loaded_ = false;
};

class PosixEnv : public internal::RegistryFileEnv<Env> {
 public:
  // The base is built before options_, so it reads registry_path while `options` is still whole;
  // only then is the rest moved. Settings given outright are copied here, while a locale waits for
  // the first Regional() call.
  explicit PosixEnv(PosixEnvOptions options)
      : RegistryFileEnv(options.registry_path), options_(std::move(options)) {
    if (const auto* given = std::get_if<RegionalSettings>(&options_.regional)) {
      regional_ = *given;
    }
  }

  std::optional<EntryInfo> FindEntry(std::string_view path) override {
    return internal::StatEntry(Native(path));
  }

  void DeleteFile(std::string_view path) override {
    const std::string native = Native(path);
    if (::unlink(native.c_str()) != 0) {
      // Deleting a folder is not deleting a file.
      if (errno == EISDIR) throw RuntimeError::FromCatalogue(kFileNotFound);
      internal::RaiseErrno(errno, native);
    }
  }

  std::unique_ptr<WritableFile> NewWritableFile(
      std::string_view path) override {
    // The path is resolved before the file is created, so writing "Out.txt" where only "out.txt"
    // lies empties that file and makes no second one.
    return internal::OpenWritableFile(Native(path), O_TRUNC);
  }

  std::unique_ptr<WritableFile> NewTemporaryFile(std::string_view folder,
                                                 std::string* path) override {
    const std::string native = Native(folder);
    std::string name;
    auto file =
        internal::OpenTemporaryFile(native.empty() ? "." : native, &name);
    // The result keeps the caller's spelling of the folder, not the resolved native one: "Data"
    // gives "Data\" and the new name. An empty folder means the current one and gives the bare
    // name.
    std::string text(folder);
    if (!text.empty() && text.back() != '\\' && text.back() != '/') {
      text.push_back('\\');
    }
    *path = text + name;
    return file;
  }

  int RemoveLeftoverTemporaryFiles(std::string_view folder,
                                   std::string_view written_start) override {
    // A text with a NUL byte names no folder, so nothing is removed; unlike Native(), this does
    // not raise.
    if (folder.find('\0') != std::string_view::npos) return 0;
    return internal::RemoveLeftoverTemporaryFiles(ToNativePath(folder),
                                                  written_start);
  }

  void RenameFile(std::string_view from, std::string_view to) override {
    const std::string native_from = Native(from);
    const std::string native_to = Native(to);
    if (::rename(native_from.c_str(), native_to.c_str()) != 0) {
      // errno is saved because the access() call below may overwrite it.
      const int err = errno;
      // ENOENT does not say which of the two names is at fault. If the source is missing the error
      // is raised for it, else for the target, whose folder is then the likely gap; RaiseErrno
      // picks the error number by looking at the parent folder of the path it gets.
      if (err == ENOENT && ::access(native_from.c_str(), F_OK) != 0) {
        internal::RaiseErrno(err, native_from);
      }
      internal::RaiseErrno(err, native_to);
    }
  }

  std::unique_ptr<LineReader> NewLineReader(std::string_view path) override {
    return internal::OpenLineReader(Native(path));
  }

  void StartProcess(std::string_view program,
                    std::string_view argument) override {
    internal::StartDetachedProcess(Native(program), std::string(argument));
  }

  void ShowMessage(std::string_view text) override {
    if (options_.message_box) {
      options_.message_box(text);
      return;
    }
    std::string line = "message: ";
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Standard output is buffered when it goes to a file or pipe; flushing brings the message out
    // now, in order with what other streams write.
    std::fflush(stdout);
  }

  void SetBusyPointer(bool busy) override {
    if (options_.busy_pointer) options_.busy_pointer(busy);
  }

  void ShowWarning(std::string_view text) override {
    if (options_.warning) {
      options_.warning(text);
      return;
    }
    std::string line = "Warning: ";
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }

  const RegionalSettings& Regional() const override {
    if (const auto* locale = std::get_if<RegionalLocale>(&options_.regional)) {
      // The first caller reads the locale while other threads wait, and later calls only return
      // the result. If ForLocale throws, the flag stays unset and the next call tries again.
      // regional_ is mutable because this happens in a const method.
      std::call_once(regional_read_, [this, locale] {
        regional_ = RegionalSettings::ForLocale(locale->name);
      });
    }
    return regional_;
  }

  std::unique_ptr<SharedLibrary> LoadSharedLibrary(
      std::string_view path, std::string* reason) override {
    return LoadPosixSharedLibrary(path, reason);
  }

  std::string ModulePath(const void* address) override {
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded module; the result is then empty.
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::weakly_canonical(info.dli_fname, error);
    // When the path cannot be made canonical, the name the loader knows the module by is returned
    // as it is.
    return error ? std::string(info.dli_fname) : path.string();
  }

  std::string GetPrivateProfileString(std::string_view section,
                                      std::string_view key,
                                      std::string_view fallback,
                                      uint32_t buffer_size,
                                      std::string_view file) override {
    // ReadProfile reads the file anew on each call, so a change to the file shows in the next one.
    return internal::ProfileString(ReadProfile(section, key, file), fallback,
                                   buffer_size);
  }

  int32_t GetPrivateProfileInt(std::string_view section, std::string_view key,
                               int32_t fallback,
                               std::string_view file) override {
    return internal::ProfileInt(ReadProfile(section, key, file), fallback);
  }

 private:
  // A file that cannot be read counts as missing, as on Windows.
  std::optional<std::string> ReadProfile(std::string_view section,
                                         std::string_view key,
                                         std::string_view file) {
    // A NUL byte in the name, a folder under that name or a refused read all raise RuntimeError.
    // Each ends here as nullopt, as a missing file does, and the callers hand that on together
    // with their fallback.
    try {
      const std::optional<std::string> bytes =
          internal::ReadWholeFile(Native(file));
      if (!bytes) return std::nullopt;
      return internal::FindProfileValue(*bytes, section, key);
    } catch (const RuntimeError&) {
      return std::nullopt;
    }
  }

  // The native path of a path text, found as Windows finds files; raises 52
  // for a text holding a NUL byte.
  std::string Native(std::string_view path) {
    return internal::NativePathOrRaise(path, &listings_);
  }

  PosixEnvOptions options_;
  // The settings options_.regional gives, or its locale's once read.
  mutable RegionalSettings regional_;
  mutable std::once_flag regional_read_;
  // Each folder read once while it stays unchanged, for the whole session.
  internal::FolderListings listings_;
};

}  // namespace

// Every backslash counts as a separator, so an entry whose own name holds one cannot be reached
// through such a path.
std::string ToNativePath(std::string_view path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

// No listings are passed, so folders read for this path are forgotten after the call;
// NativePathResolver keeps them for the next one.
std::string ResolveNativePath(std::string_view path) {
  return internal::ResolveCaseInsensitively(ToNativePath(path));
}

NativePathResolver::NativePathResolver()
    : listings_(std::make_unique<internal::FolderListings>()) {}

// Defined here because the header only declares FolderListings, and unique_ptr needs the complete
// type to delete it.
NativePathResolver::~NativePathResolver() = default;

std::string NativePathResolver::Resolve(std::string_view path) {
  return internal::ResolveCaseInsensitively(ToNativePath(path),
                                            listings_.get());
}

// The path goes to dlopen as given, with neither backslashes mapped nor letter case searched. A
// name without a slash is looked up in the loader's own search path.
std::unique_ptr<SharedLibrary> LoadPosixSharedLibrary(std::string_view path,
                                                      std::string* reason) {
  const std::string native(path);
  // c_str() would end at the NUL byte and load a library of another, shorter name.
  if (native.find('\0') != std::string::npos) {
    *reason = "the path holds a NUL byte";
    return nullptr;
  }
  void* handle = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept for both
    // uses.
    const char* error = ::dlerror();
    *reason = error != nullptr ? error : "unknown reason";
    return nullptr;
  }
  return std::make_unique<PosixSharedLibrary>(handle);
}

std::unique_ptr<Env> NewPosixEnv(PosixEnvOptions options) {
  auto env = std::make_unique<PosixEnv>(std::move(options));
  // The constructor itself accepts an unreadable store and only records the state. Raising here is
  // what lets NewDefaultEnv notice it and fall back.
  if (env->store_state() == StoreFileState::kUnreadable) {
    throw RuntimeError::FromCatalogue(kPermissionDenied);
  }
  return env;
}

namespace {

// An unset variable and an empty one give the same result, so the callers treat both as not set.
std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::unique_ptr<Env> NewDefaultEnv() {
  PosixEnvOptions options;
  options.registry_path = DefaultStorePath();
  options.regional = RegionalLocale{DefaultLocaleName()};
  try {
    // The options are passed by copy, so the second attempt below still has the locale.
    return NewPosixEnv(options);
  } catch (const RuntimeError&) {
    // An empty path means a store in memory, so an unreadable default store does not stop the
    // program; settings written then last only as long as the process.
    options.registry_path.clear();
    return NewPosixEnv(options);
  }
}

}  // namespace

std::string DefaultStorePath() {
  // This variable names the file itself, while the two below name folders: HOME "/home/user" alone
  // gives "/home/user/.config/quarvik2005/registry.reg".
  if (std::string path = EnvironmentText("QUARVIK2005_REGISTRY");
      !path.empty()) {
    return path;
  }
  std::string config = EnvironmentText("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::string home = EnvironmentText("HOME");
    if (home.empty()) return {};
    config = home + "/.config";
  }
  return config + "/quarvik2005/registry.reg";
}

std::string DefaultLocaleName() {
  // The first variable that is not empty wins: with LC_ALL empty, LC_NUMERIC "da_DK" and LANG
  // "en_US", the result is "da_DK".
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    if (std::string value = EnvironmentText(name); !value.empty()) {
      return value;
    }
  }
  return {};
}

Env* Env::Default() {
  // Built once, on the first call from any thread. The released pointer is never deleted, so the
  // platform can still be used while static objects are destroyed at exit.
  static Env* const env = NewDefaultEnv().release();
  return env;
}

namespace internal {
// Leaves out the store check of NewPosixEnv, so a store that cannot be read gives an Env in the
// kUnreadable state and no error from that check.
std::unique_ptr<Env> NewPosixEnvUnchecked(PosixEnvOptions options) {
  return std::make_unique<PosixEnv>(std::move(options));
}
}  // namespace internal

}  // namespace quarvik::platform

// SPDX-License-Identifier: MIT
// The platform interface: everything the system needs from the operating
// system, in the manner of LevelDB's Env. The system receives an Env by
// reference; Env::Default() is the platform of this machine (PosixEnv,
// posix/posix_env.h, here), TestEnv (test_env.h) the double that records and
// injects faults.
//
// Paths are the system's own Windows-style texts ("root\Work\file.shl"); an
// implementation maps them to its file system (POSIX: each backslash becomes
// a slash). A failing operation raises RuntimeError with a catalogue number
// (error.h); the registry and profile reads answer with Win32 status codes.
#ifndef QUARVIK_PLATFORM_ENV_H_
#define QUARVIK_PLATFORM_ENV_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value.h"

namespace quarvik::platform {

// What a directory listing of one path tells about its entry.
struct EntryInfo {
  bool is_folder = false;
  bool hidden = false;  // on POSIX: the name begins with a dot
  bool system = false;
};

// A file being written. Close() reports a failed flush; the destructor closes
// an open file and ignores errors.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual void Append(std::string_view bytes) = 0;
  virtual void Close() = 0;
};

// A text file read line by line. A line ends at CR LF or at a lone CR; a bare
// LF belongs to the line. Lines are handed out as raw bytes, without their
// end.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // False at the end of the file.
  virtual bool ReadLine(std::string* line) = 0;
  virtual void Close() = 0;
};

// Win32 registry handles and status codes.
using RegKey = uint32_t;
inline constexpr RegKey kHkeyClassesRoot = 0x80000000u;
inline constexpr RegKey kHkeyCurrentUser = 0x80000001u;
inline constexpr RegKey kHkeyLocalMachine = 0x80000002u;
inline constexpr RegKey kHkeyUsers = 0x80000003u;
inline constexpr RegKey kHkeyCurrentConfig = 0x80000005u;
inline constexpr RegKey kHkeyDynData = 0x80000006u;

inline constexpr int32_t kErrorSuccess = 0;
inline constexpr int32_t kErrorFileNotFound = 2;
inline constexpr int32_t kErrorAccessDenied = 5;
inline constexpr int32_t kErrorInvalidHandle = 6;
inline constexpr int32_t kErrorMoreData = 234;

// Registry value types.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

// One start of a program, as a platform that keeps them records it.
struct ProcessStart {
  std::string program;
  std::string argument;
};

class Env {
 public:
  virtual ~Env() = default;

  // The platform of this machine with its default settings store and
  // regional settings, made at the first call and kept for the life of the
  // process (never deleted). A default store that cannot be read gives an
  // empty one instead: reads then find nothing.
  static Env* Default();

  // --- Files -------------------------------------------------------------
  // The entry a listing of `path` finds, or nullopt when there is none.
  // Raises 52 for a path the file system rejects (an embedded NUL byte).
  virtual std::optional<EntryInfo> FindEntry(std::string_view path) = 0;
  virtual void DeleteFile(std::string_view path) = 0;
  // Creates (or truncates) the file. A missing folder raises 76.
  virtual std::unique_ptr<WritableFile> NewWritableFile(
      std::string_view path) = 0;
  // Creates a new, uniquely named hidden file in `folder` and sets *path to
  // its path text (folder, a backslash, the name). A missing folder raises 76.
  // The file is held (POSIX: an advisory lock; Windows: no sharing) until
  // the returned object is destroyed.
  virtual std::unique_ptr<WritableFile> NewTemporaryFile(
      std::string_view folder, std::string* path) = 0;
  // Removes the temporary files NewTemporaryFile made in `folder` that no
  // live process holds and that hold what such a writer begins with: empty,
  // `written_start` cut short, or `written_start` and more (a process killed
  // while writing). Any other file, whatever its name, stays. Returns how
  // many were removed; a file that cannot be removed stays, nothing raises.
  virtual int RemoveLeftoverTemporaryFiles(std::string_view folder,
                                           std::string_view written_start) = 0;
  // Renames `from` to `to`, replacing `to` when it exists.
  virtual void RenameFile(std::string_view from, std::string_view to) = 0;
  // A missing file raises 53.
  virtual std::unique_ptr<LineReader> NewLineReader(std::string_view path) = 0;

  // --- Processes ---------------------------------------------------------
  // Starts `program` with `argument` as its one argument (an argument
  // vector, never a shell), detached; nothing is waited for or kept.
  virtual void StartProcess(std::string_view program,
                            std::string_view argument) = 0;

  // The absolute path of the loaded module (shared library or program) that
  // holds `address`; empty when the platform cannot tell.
  virtual std::string ModulePath(const void* address) = 0;

  // --- User interface ----------------------------------------------------
  // A modal message box with an OK button only and no caption of its own.
  virtual void ShowMessage(std::string_view text) = 0;
  virtual void SetBusyPointer(bool busy) = 0;

  // --- Regional settings -------------------------------------------------
  virtual const RegionalSettings& Regional() const = 0;

  // --- Settings store ----------------------------------------------------
  // The Win32 registry calls in their 8-bit forms. Text data is handed out
  // as the platform's text (UTF-8) with its terminating zero when it has
  // one. `data` may be null to ask for the size.
  virtual int32_t RegOpenKeyEx(RegKey root, std::string_view sub_key,
                               RegKey* result) = 0;
  virtual int32_t RegQueryValueEx(RegKey key, std::string_view value_name,
                                  uint32_t* type, uint8_t* data,
                                  uint32_t* size) = 0;
  virtual int32_t RegCloseKey(RegKey key) = 0;
  // Writing, for self-registration. Each change is saved to the store.
  virtual int32_t RegCreateKeyEx(RegKey root, std::string_view sub_key,
                                 RegKey* result) = 0;
  virtual int32_t RegSetValueEx(RegKey key, std::string_view value_name,
                                uint32_t type, std::string_view data) = 0;
  // Removes the key with all its subkeys and values.
  virtual int32_t RegDeleteTree(RegKey root, std::string_view sub_key) = 0;

  // The profile-file reads: section and key matched without regard to case,
  // surrounding blanks and one pair of quotes stripped. The string read
  // copies at most buffer_size - 1 characters and returns them.
  virtual std::string GetPrivateProfileString(std::string_view section,
                                              std::string_view key,
                                              std::string_view fallback,
                                              uint32_t buffer_size,
                                              std::string_view file) = 0;
  virtual int32_t GetPrivateProfileInt(std::string_view section,
                                       std::string_view key, int32_t fallback,
                                       std::string_view file) = 0;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_ENV_H_

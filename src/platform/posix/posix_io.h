// SPDX-License-Identifier: MIT
// POSIX building blocks of the platform: errno mapped to the error
// catalogue, buffered files, the line reader, whole-file reads and atomic
// replacement, and the detached process start. Used by PosixEnv and by the
// settings store; not part of the platform interface.
#ifndef QUARVIK_PLATFORM_POSIX_POSIX_IO_H_
#define QUARVIK_PLATFORM_POSIX_POSIX_IO_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/posix/folder_listings.h"
#include "platform/posix/posix_env.h"

namespace quarvik::platform::internal {

// The native path of a path text, each component found without regard to
// letter case when no entry has exactly its name (as Windows finds files);
// raises 52 for a text holding a NUL byte, which no file system accepts.
// The folders read are kept in `listings` when given.
std::string NativePathOrRaise(std::string_view path,
                              FolderListings* listings = nullptr);

// The catalogue number for `err` raised by an operation on `native_path`.
// A missing entry is 53 ("File not found") when its folder exists and 76
// ("Path not found") when the folder is missing.
int32_t CatalogueNumberForErrno(int err, const std::string& native_path);
[[noreturn]] void RaiseErrno(int err, const std::string& native_path);

// The entry at a native path, or nullopt when there is none.
std::optional<EntryInfo> StatEntry(const std::string& native_path);

// Opens for writing with O_CREAT and `extra_flags` (O_TRUNC or O_EXCL).
std::unique_ptr<WritableFile> OpenWritableFile(const std::string& native_path,
                                               int extra_flags);
// A new, uniquely named hidden file ".quarvik-XXXXXX" in a native folder;
// *native_name receives the file's name. The file carries an advisory lock
// (flock) until the returned object is destroyed.
std::unique_ptr<WritableFile> OpenTemporaryFile(const std::string& folder,
                                                std::string* native_name);
// Removes the regular files named as OpenTemporaryFile names them in a
// native folder whose lock nobody holds (left by a process that was killed
// while writing) and whose bytes begin as `written_start` does, as far as
// they go. Returns how many; errors leave a file where it is.
int RemoveLeftoverTemporaryFiles(const std::string& folder,
                                 std::string_view written_start);
// Opens a regular file for reading and sets *size (when given) to its size.
// Anything else (a folder, FIFO, device) raises 75 without blocking; other
// failures raise as their errno says.
int OpenRegularFileForReading(const std::string& native_path, uint64_t* size);
// A line reader on a regular file (OpenRegularFileForReading).
std::unique_ptr<LineReader> OpenLineReader(const std::string& native_path);

// The largest text file (a settings store, a profile file) read whole.
inline constexpr uint64_t kMaxWholeFileBytes = uint64_t{64} << 20;

// The whole of a regular file. nullopt when it does not exist; raises 75 for
// a file of another kind or one larger than `max_bytes`, and for other
// errors as their errno says.
std::optional<std::string> ReadWholeFile(
    const std::string& native_path, uint64_t max_bytes = kMaxWholeFileBytes);
// Replaces the file with `bytes` through a hidden temporary file in the same
// folder and a rename, creating missing folders. Returns 0 or an errno.
int ReplaceFileAtomically(const std::string& native_path,
                          std::string_view bytes);

// Starts `program` with one argument, detached, not waited for; raises 53
// for a missing program, 70 for one that cannot be executed.
void StartDetachedProcess(const std::string& native_program,
                          const std::string& argument);

// PosixEnv without the check NewPosixEnv makes: an unreadable store file
// answers 5 to every registry call instead of failing the construction.
std::unique_ptr<Env> NewPosixEnvUnchecked(PosixEnvOptions options);

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_POSIX_POSIX_IO_H_

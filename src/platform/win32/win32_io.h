// SPDX-License-Identifier: MIT
// Win32 building blocks of the platform: paths as wide texts, Win32 error
// codes mapped to the error catalogue, files, the line reader and the
// process start. Used by the Win32 platform only.
#ifndef QUARVIK_PLATFORM_WIN32_WIN32_IO_H_
#define QUARVIK_PLATFORM_WIN32_WIN32_IO_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace quarvik::platform::win32 {

// The wide path of a path text; raises 52 for a text the file system cannot
// take (an embedded NUL byte, bytes that are not UTF-8).
std::wstring WidePathOrRaise(std::string_view path);

// The catalogue number of a Win32 error code of a file operation.
int32_t CatalogueNumberForWin32(uint32_t error);
[[noreturn]] void RaiseWin32(uint32_t error);

std::optional<EntryInfo> FindEntry(const std::wstring& path);
void RemoveFile(const std::wstring& path);
std::unique_ptr<WritableFile> OpenWritableFile(const std::wstring& path);
// A new, uniquely named hidden file ".quarvik-XXXXXX" in `folder`;
// *name receives its name.
std::unique_ptr<WritableFile> OpenTemporaryFile(const std::wstring& folder,
                                                std::wstring* name);
// Deletes the files named as OpenTemporaryFile names them in `folder` whose
// bytes begin as `written_start` does, as far as they go; one that a live
// writer holds (it is opened without sharing) cannot be opened and stays.
// Returns how many went.
int RemoveLeftoverTemporaryFiles(const std::wstring& folder,
                                 std::string_view written_start);
// Replaces `to` when it exists, in one step.
void MoveFileReplacing(const std::wstring& from, const std::wstring& to);
std::unique_ptr<LineReader> OpenLineReader(const std::wstring& path);

// The command line that gives `argument` to `program` as its only argument:
// the program path in double quotes, one blank, and the argument, quoted by
// the C runtime's rules when it needs to be (a blank, a tab, a double quote,
// or nothing at all).
std::wstring CommandLineFor(std::wstring_view program,
                            std::wstring_view argument);
// Starts `program` with `argument`, minimized and not activated, not waited
// for; both handles are closed at once.
void StartProcess(const std::wstring& program, const std::wstring& argument);

}  // namespace quarvik::platform::win32

#endif  // QUARVIK_PLATFORM_WIN32_WIN32_IO_H_

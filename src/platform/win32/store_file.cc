// SPDX-License-Identifier: MIT
#include "platform/store_file.h"

#include <memory>

#include "platform/error.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_io.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::platform::internal {
namespace {

// Stats, reads and replaces whole files named by a UTF-8 path, keeping no state between calls. A
// path that is not well-formed UTF-8 is refused before the file system is touched. Replacing makes
// the missing folders, writes the bytes to a temporary file in the target's own folder, closes it
// and only then moves it over the target, so a failed write leaves the old contents in place. The
// result of replacing is 0, or 5, 112 or 29, whether the failure arrives as a Win32 error or as a
// RuntimeError.
int32_t StoreStatus(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return 5;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return 112;
    default:
      return 29;
  }
}

// Creates the folders of `path` that are missing; 0 or the error.
DWORD MakeFolders(const std::wstring& path) {
  // The search starts behind a drive prefix and stops at each later separator, so parents are made
  // before children: "C:\a\b\f" tries "C:\a", then "C:\a\b". The last part, the file's own name,
  // has no separator after it and is never made.
  for (size_t at = path.find_first_of(L"\\/", 3); at != std::wstring::npos;
       at = path.find_first_of(L"\\/", at + 1)) {
    const std::wstring part = path.substr(0, at);
    if (part.size() <= 2) continue;  // "C:" or a leading separator
    if (!::CreateDirectoryW(part.c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      // A folder that exists already is the usual case. Access denied is passed over too, since a
      // parent may refuse new folders while a deeper one can still be used; a real lack of rights
      // then shows when the temporary file is opened.
      if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
        return error;
      }
    }
  }
  return 0;
}

}  // namespace

StoreFileKind StatStoreFile(const std::string& native_path,
                            StoreFileStamp* stamp) {
  const std::optional<std::wstring> path = win32::Utf8ToWide(native_path);
  if (!path) return StoreFileKind::kError;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path->c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? StoreFileKind::kMissing
               : StoreFileKind::kError;
  }
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
  // and low 5 give 4294967301.
  stamp->size = static_cast<int64_t>(
      (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  stamp->mtime_ns =
      static_cast<int64_t>(
          (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
          data.ftLastWriteTime.dwLowDateTime) *
      100;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
             ? StoreFileKind::kFolder
             : StoreFileKind::kFile;
}

std::optional<std::string> ReadStoreFile(const std::string& native_path) {
  const std::optional<std::wstring> path = win32::Utf8ToWide(native_path);
  if (!path) return std::nullopt;
  const win32::Handle file(::CreateFileW(
      path->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string bytes;
  char chunk[64 * 1024];
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) {
      ok = false;
      break;
    }
    // A successful read of zero bytes is the end of the file, so an empty file gives an empty
    // string, not nullopt.
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  // A read that fails midway drops the bytes gathered so far; a caller never takes part of a file
  // for the whole.
  if (!ok) return std::nullopt;
  return bytes;
}

int32_t ReplaceStoreFile(const std::string& native_path,
                         std::string_view bytes) {
  const std::optional<std::wstring> path = win32::Utf8ToWide(native_path);
  if (!path) return 5;
  if (const DWORD error = MakeFolders(*path)) return StoreStatus(error);
  const size_t slash = path->find_last_of(L"\\/");
  const std::wstring folder =
      slash == std::wstring::npos ? L"." : path->substr(0, slash);
  std::wstring name;
  std::unique_ptr<WritableFile> file;
  try {
    file = win32::OpenTemporaryFile(folder, &name);
    file->Append(bytes);
    file->Close();
  } catch (const RuntimeError& error) {
    // The writer goes first, because an open handle can keep Windows from deleting the file. The
    // name is still empty if the failure came before one was set, and then there is nothing to
    // delete.
    file.reset();
    if (!name.empty()) ::DeleteFileW((folder + L"\\" + name).c_str());
    return error.number() == kDiskFull           ? 112
           : error.number() == kPermissionDenied ? 5
                                                 : 29;
  }
  const std::wstring temporary = folder + L"\\" + name;
  try {
    win32::MoveFileReplacing(temporary, *path);
  } catch (const RuntimeError& error) {
    ::DeleteFileW(temporary.c_str());
    return error.number() == kPermissionDenied ? 5 : 29;
  }
  return 0;
}

}  // namespace quarvik::platform::internal

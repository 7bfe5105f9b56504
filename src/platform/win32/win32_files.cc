// SPDX-License-Identifier: MIT
// Files through the wide-character calls. Existence comes from a directory
// listing (FindFirstFileW), so it reports hidden and system entries as the
// listing shows them; the callers decide what counts.
#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#include "platform/buffered_line_reader.h"
#include "platform/error.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_io.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::platform::win32 {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// 0, or the error of a write that did not take every byte.
DWORD WriteAll(HANDLE file, const char* bytes, size_t size) {
  while (size > 0) {
    const DWORD chunk =
        size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(file, bytes, chunk, &written, nullptr)) {
      return ::GetLastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes += written;
    size -= written;
  }
  return 0;
}

// A file being written. A temporary file keeps its handle after Close(),
// until it is destroyed: a handle is what marks it held for every process
// (its sharing lets this process rename or delete it meanwhile).
class Win32WritableFile : public WritableFile {
 public:
  Win32WritableFile(Handle file, bool hold_after_close)
      : file_(std::move(file)), hold_after_close_(hold_after_close) {
    buffer_.reserve(kBufferSize);
  }
  ~Win32WritableFile() override {
    if (!closed_ && file_.valid()) {
      WriteAll(file_.get(), buffer_.data(), buffer_.size());
    }
  }

  void Append(std::string_view bytes) override {
    if (closed_ || !file_.valid()) {
      throw RuntimeError::FromCatalogue(kBadFileName);
    }
    if (buffer_.size() + bytes.size() > kBufferSize) {
      Flush();
      if (bytes.size() >= kBufferSize) {
        if (DWORD err = WriteAll(file_.get(), bytes.data(), bytes.size())) {
          RaiseWin32(err);
        }
        return;
      }
    }
    buffer_.append(bytes);
  }

  void Close() override {
    if (closed_ || !file_.valid()) return;
    closed_ = true;
    const DWORD err = WriteAll(file_.get(), buffer_.data(), buffer_.size());
    buffer_.clear();
    const DWORD close_err = hold_after_close_ ? 0 : file_.Close();
    if (err != 0) RaiseWin32(err);
    if (close_err != 0) RaiseWin32(close_err);
  }

 private:
  void Flush() {
    const DWORD err = WriteAll(file_.get(), buffer_.data(), buffer_.size());
    buffer_.clear();
    if (err != 0) RaiseWin32(err);
  }

  Handle file_;
  bool hold_after_close_;
  bool closed_ = false;
  std::string buffer_;
};

class Win32LineReader : public internal::BufferedLineReader {
 public:
  explicit Win32LineReader(Handle file) : file_(std::move(file)) {}

  void Close() override { file_.Close(); }

 private:
  bool IsOpen() const override { return file_.valid(); }

  size_t ReadSome(char* data, size_t size) override {
    DWORD got = 0;
    if (!::ReadFile(file_.get(), data, static_cast<DWORD>(size), &got,
                    nullptr)) {
      RaiseWin32(::GetLastError());
    }
    return got;
  }

  Handle file_;
};

// The path without separators at its end, unless it is a root ("C:\").
std::wstring WithoutTrailingSeparators(const std::wstring& path) {
  std::wstring trimmed = path;
  while (trimmed.size() > 1 && IsSeparator(trimmed.back())) trimmed.pop_back();
  if (trimmed.size() == 2 && trimmed[1] == L':') trimmed.push_back(L'\\');
  return trimmed;
}

bool IsRootPath(const std::wstring& path) {
  if (path.size() == 3 && path[1] == L':' && IsSeparator(path[2])) return true;
  if (path.size() == 1 && IsSeparator(path[0])) return true;
  return false;
}

EntryInfo InfoOf(DWORD attributes) {
  EntryInfo info;
  info.is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  info.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  return info;
}

// Errors that mean the listing found nothing.
bool IsNotFound(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      return true;
    default:
      return false;
  }
}

// Raises the failure `error` of an operation on the file `path`: the
// catalogue's `folder_error` where `path` names a folder, else the Win32
// error itself.
[[noreturn]] void RaiseFileError(const std::wstring& path, DWORD error,
                                 ErrorNumber folder_error) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw RuntimeError::FromCatalogue(folder_error);
  }
  RaiseWin32(error);
}

}  // namespace

std::wstring WidePathOrRaise(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    throw RuntimeError::FromCatalogue(kBadFileName);
  }
  std::optional<std::wstring> wide = Utf8ToWide(path);
  if (!wide) throw RuntimeError::FromCatalogue(kBadFileName);
  return *std::move(wide);
}

int32_t CatalogueNumberForWin32(uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NOT_READY:
      return kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return kPermissionDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return kBadFileName;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskFull;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
      return kDeviceIoError;
    default:
      return kPathFileAccessError;
  }
}

void RaiseWin32(uint32_t error) {
  throw RuntimeError::FromCatalogue(CatalogueNumberForWin32(error));
}

std::optional<EntryInfo> FindEntry(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  // No entry is named by a pattern: the listing would match others.
  if (path.find_first_of(L"*?") != std::wstring::npos) return std::nullopt;
  const std::wstring target = WithoutTrailingSeparators(path);
  if (IsRootPath(target)) {
    // A drive's root has no directory entry of its own to list.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (IsNotFound(error)) return std::nullopt;
      RaiseWin32(error);
    }
    EntryInfo info = InfoOf(attributes);
    info.hidden = info.system = false;  // a root is never a hidden entry
    return info;
  }
  WIN32_FIND_DATAW data{};
  const FindHandle find(::FindFirstFileW(target.c_str(), &data));
  if (!find.valid()) {
    const DWORD error = ::GetLastError();
    if (IsNotFound(error)) return std::nullopt;
    // A name below a file is refused as a name; it names no entry.
    if (error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY) {
      if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
          IsNotFound(::GetLastError())) {
        return std::nullopt;
      }
    }
    RaiseWin32(error);
  }
  return InfoOf(data.dwFileAttributes);
}

void RemoveFile(const std::wstring& path) {
  if (::DeleteFileW(path.c_str())) return;
  // Deleting a folder is not deleting a file.
  RaiseFileError(path, ::GetLastError(), kFileNotFound);
}

std::unique_ptr<WritableFile> OpenWritableFile(const std::wstring& path) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  if (!file.valid()) {
    RaiseFileError(path, ::GetLastError(), kPathFileAccessError);
  }
  return std::make_unique<Win32WritableFile>(std::move(file), false);
}

std::unique_ptr<WritableFile> OpenTemporaryFile(const std::wstring& folder,
                                                std::wstring* name) {
  static constexpr wchar_t kLetters[] =
      L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> pick(0, 61);
  std::wstring base = folder;
  if (!base.empty() && !IsSeparator(base.back())) base.push_back(L'\\');
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring candidate = L".quarvik-";
    for (int i = 0; i < 6; ++i) candidate.push_back(kLetters[pick(random)]);
    const std::wstring path = base + candidate;
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (file.valid()) {
      *name = candidate;
      return std::make_unique<Win32WritableFile>(std::move(file), true);
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      RaiseWin32(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    }
  }
  RaiseWin32(ERROR_FILE_EXISTS);
}

namespace {

// True when the file's first bytes are `written_start`, or all of the file
// is a beginning of it (empty included): what a writer that was killed
// leaves. Anything else is somebody else's file under a name like ours.
bool BeginsAsWritten(HANDLE file, std::string_view written_start) {
  std::string head(written_start.size(), '\0');
  size_t got = 0;
  while (got < head.size()) {
    DWORD n = 0;
    if (!::ReadFile(file, head.data() + got,
                    static_cast<DWORD>(head.size() - got), &n, nullptr)) {
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  return written_start.substr(0, got) == std::string_view(head).substr(0, got);
}

}  // namespace

int RemoveLeftoverTemporaryFiles(const std::wstring& folder,
                                 std::string_view written_start) {
  std::wstring base = folder.empty() ? L"." : folder;
  if (!IsSeparator(base.back())) base.push_back(L'\\');
  WIN32_FIND_DATAW found;
  const FindHandle search(
      ::FindFirstFileW((base + L".quarvik-??????").c_str(), &found));
  if (!search.valid()) return 0;
  int removed = 0;
  do {
    const std::wstring name = found.cFileName;
    const bool ours = name.size() == 15 && name.rfind(L".quarvik-", 0) == 0 &&
                      std::all_of(name.begin() + 9, name.end(), [](wchar_t c) {
                        return (c >= L'a' && c <= L'z') ||
                               (c >= L'A' && c <= L'Z') ||
                               (c >= L'0' && c <= L'9');
                      });
    if (!ours ||
        (found.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    // Opened with no sharing, the file is free: no process holds a handle
    // (a writer, or one that closed it and has yet to rename it). A link is
    // opened as itself, never followed.
    Handle free_file(::CreateFileW(
        (base + name).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!free_file.valid() ||
        !BeginsAsWritten(free_file.get(), written_start)) {
      continue;
    }
    // Marked for deletion, it goes when this handle closes.
    // Its one member is named after a macro of <windows.h>.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (::SetFileInformationByHandle(free_file.get(), FileDispositionInfo,
                                     &disposition, sizeof disposition) &&
        free_file.Close() == 0) {
      ++removed;
    }
  } while (::FindNextFileW(search.get(), &found));
  return removed;
}

void MoveFileReplacing(const std::wstring& from, const std::wstring& to) {
  const DWORD attributes = ::GetFileAttributesW(from.c_str());
  if (!::MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    RaiseWin32(::GetLastError());
  }
  // A temporary file is hidden while it is written, as its dot name makes it
  // on POSIX; under its final name it is an ordinary file again.
  auto dot_name = [](const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    return start < path.size() && path[start] == L'.';
  };
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_HIDDEN) != 0 && dot_name(from) &&
      !dot_name(to)) {
    ::SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_HIDDEN);
  }
}

std::unique_ptr<LineReader> OpenLineReader(const std::wstring& path) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    RaiseFileError(path, ::GetLastError(), kPathFileAccessError);
  }
  return std::make_unique<Win32LineReader>(std::move(file));
}

}  // namespace quarvik::platform::win32

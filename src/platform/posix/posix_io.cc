// SPDX-License-Identifier: MIT
#include "platform/posix/posix_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/buffered_line_reader.h"
#include "platform/posix/case_insensitive_path.h"
#include "platform/posix/posix_env.h"

namespace quarvik::platform::internal {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

std::string ParentFolder(const std::string& native_path) {
  std::string path = native_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& native_path) {
  struct stat st {};
  return ::stat(native_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BaseName(const std::string& native_path) {
  std::string path = native_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of `bytes`, retrying short writes; 0 or the errno.
int WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

class PosixWritableFile : public WritableFile {
 public:
  // `lock_fd` (or -1) holds an advisory lock on the file, kept after Close()
  // until the object goes.
  PosixWritableFile(int fd, std::string native_path, int lock_fd = -1)
      : fd_(fd), lock_fd_(lock_fd), native_path_(std::move(native_path)) {
    buffer_.reserve(kBufferSize);
  }
  // The descriptor has one owner.
  PosixWritableFile(const PosixWritableFile&) = delete;
  PosixWritableFile& operator=(const PosixWritableFile&) = delete;
  ~PosixWritableFile() override {
    if (fd_ >= 0) {
      WriteAll(fd_, buffer_.data(), buffer_.size());
      ::close(fd_);
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
  }

  void Append(std::string_view bytes) override {
    if (fd_ < 0) throw RuntimeError::FromCatalogue(kBadFileName);
    if (buffer_.size() + bytes.size() > kBufferSize) {
      Flush();
      if (bytes.size() >= kBufferSize) {
        const int err = WriteAll(fd_, bytes.data(), bytes.size());
        if (err != 0) RaiseErrno(err, native_path_);
        return;
      }
    }
    buffer_.append(bytes);
  }

  void Close() override {
    if (fd_ < 0) return;
    const int err = WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    const int fd = fd_;
    fd_ = -1;
    const int close_err = ::close(fd) == 0 ? 0 : errno;
    if (err != 0) RaiseErrno(err, native_path_);
    if (close_err != 0 && close_err != EINTR)
      RaiseErrno(close_err, native_path_);
  }

 private:
  void Flush() {
    const int err = WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (err != 0) RaiseErrno(err, native_path_);
  }

  int fd_;
  int lock_fd_;
  std::string native_path_;
  std::string buffer_;
};

class PosixLineReader : public internal::BufferedLineReader {
 public:
  PosixLineReader(int fd, std::string native_path)
      : fd_(fd), native_path_(std::move(native_path)) {}
  // The descriptor has one owner.
  PosixLineReader(const PosixLineReader&) = delete;
  PosixLineReader& operator=(const PosixLineReader&) = delete;
  ~PosixLineReader() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void Close() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
  }

 private:
  bool IsOpen() const override { return fd_ >= 0; }

  size_t ReadSome(char* data, size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_, data, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) RaiseErrno(errno, native_path_);
    }
  }

  int fd_;
  std::string native_path_;
};

std::string RandomSuffix() {
  static constexpr char kChars[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof(kChars) - 2);
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kChars[pick(engine)];
  return suffix;
}

}  // namespace

std::string NativePathOrRaise(std::string_view path, FolderListings* listings) {
  if (path.find('\0') != std::string_view::npos) {
    throw RuntimeError::FromCatalogue(kBadFileName);
  }
  return ResolveCaseInsensitively(ToNativePath(path), listings);
}

int32_t CatalogueNumberForErrno(int err, const std::string& native_path) {
  switch (err) {
    case ENOENT:
      return IsFolder(ParentFolder(native_path)) ? kFileNotFound
                                                 : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    case ENAMETOOLONG:
    case EINVAL:
    case EBADF:
      return kBadFileName;
    default:
      return kPathFileAccessError;
  }
}

void RaiseErrno(int err, const std::string& native_path) {
  throw RuntimeError::FromCatalogue(CatalogueNumberForErrno(err, native_path));
}

std::optional<EntryInfo> StatEntry(const std::string& native_path) {
  if (native_path.empty()) return std::nullopt;
  struct stat st {};
  if (::stat(native_path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    RaiseErrno(errno, native_path);
  }
  EntryInfo info;
  info.is_folder = S_ISDIR(st.st_mode);
  const std::string name = BaseName(native_path);
  info.hidden = name.size() > 1 && name[0] == '.' && name != "..";
  return info;
}

std::unique_ptr<WritableFile> OpenWritableFile(const std::string& native_path,
                                               int extra_flags) {
  const int fd = ::open(native_path.c_str(),
                        O_WRONLY | O_CREAT | O_CLOEXEC | extra_flags, 0666);
  if (fd < 0) RaiseErrno(errno, native_path);
  return std::make_unique<PosixWritableFile>(fd, native_path);
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".quarvik-";
constexpr size_t kTemporarySuffixLength = 6;

// A name OpenTemporaryFile gives: the prefix and six letters or digits.
bool IsTemporaryName(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) ||
      name.size() != kTemporaryPrefix.size() + kTemporarySuffixLength) {
    return false;
  }
  return std::all_of(name.begin() + kTemporaryPrefix.size(), name.end(),
                     [](char c) {
                       return (c >= 'a' && c <= 'z') ||
                              (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                     });
}

// True while `fd` is the file at `path` (nobody removed or replaced it).
bool StillAt(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

std::unique_ptr<WritableFile> OpenTemporaryFile(const std::string& folder,
                                                std::string* native_name) {
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
  for (int attempt = 0;; ++attempt) {
    const std::string name = std::string(kTemporaryPrefix) + RandomSuffix();
    const std::string path = prefix + name;
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      if (errno == ENOENT) throw RuntimeError::FromCatalogue(kPathNotFound);
      RaiseErrno(errno, path);
    }
    // The lock tells RemoveLeftoverTemporaryFiles of another process that
    // the file is being written. It lives on a second descriptor of the same
    // open file, so it outlasts Close() until the file object goes, past the
    // rename that ends a document. Where a cleaner took the file in the
    // moment before the lock, another name is tried.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const int lock_fd = locked ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (lock_fd < 0 || !StillAt(fd, path)) {
      const bool ours = StillAt(fd, path);
      if (lock_fd >= 0) ::close(lock_fd);
      ::close(fd);
      if (ours) ::unlink(path.c_str());
      if (attempt < 100) continue;
      throw RuntimeError::FromCatalogue(kPathFileAccessError);
    }
    *native_name = name;
    return std::make_unique<PosixWritableFile>(fd, path, lock_fd);
  }
}

namespace {

// True when the file's first bytes are `written_start`, or all of the file
// is a beginning of it (empty included): what a writer that was killed
// leaves. Anything else is somebody else's file under a name like ours.
bool BeginsAsWritten(int fd, std::string_view written_start) {
  std::string head(written_start.size(), '\0');
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::pread(fd, head.data() + got, head.size() - got,
                              static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return written_start.substr(0, got) == std::string_view(head).substr(0, got);
}

}  // namespace

int RemoveLeftoverTemporaryFiles(const std::string& folder,
                                 std::string_view written_start) {
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return 0;
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    const std::string path = prefix + entry->d_name;
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st {};
    // A writer holds its lock until its file is renamed or removed; a file
    // whose lock can be taken was left by a process that ended.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        BeginsAsWritten(fd, written_start) && StillAt(fd, path) &&
        ::unlink(path.c_str()) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  ::closedir(listing);
  return removed;
}

namespace {

// Opens a regular file for reading; -1 with errno on failure. Anything else
// under the name (a folder, FIFO, device, socket) is refused with 75 before
// it is opened: opening a FIFO, even without blocking, would let a writer
// waiting on it through, and opening a device can act on it. The open does
// not block, so that a FIFO put in the file's place after the look cannot
// hold it up; RequireRegularFile then refuses it.
int OpenForReading(const std::string& native_path) {
  struct stat named {};
  if (::stat(native_path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    throw RuntimeError::FromCatalogue(kPathFileAccessError);
  }
  return ::open(native_path.c_str(),
                O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// Anything but a regular file (a folder, FIFO, device, socket) is refused
// before a byte is read: closes `fd` and raises 75. Otherwise the file is
// made blocking again and *size (when given) set.
void RequireRegularFile(int fd, uint64_t* size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RuntimeError::FromCatalogue(kPathFileAccessError);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size != nullptr) *size = static_cast<uint64_t>(st.st_size);
}

}  // namespace

int OpenRegularFileForReading(const std::string& native_path, uint64_t* size) {
  const int fd = OpenForReading(native_path);
  if (fd < 0) RaiseErrno(errno, native_path);
  RequireRegularFile(fd, size);
  return fd;
}

std::unique_ptr<LineReader> OpenLineReader(const std::string& native_path) {
  const int fd = OpenRegularFileForReading(native_path, nullptr);
  return std::make_unique<PosixLineReader>(fd, native_path);
}

std::optional<std::string> ReadWholeFile(const std::string& native_path,
                                         uint64_t max_bytes) {
  const int fd = OpenForReading(native_path);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    RaiseErrno(errno, native_path);
  }
  uint64_t size = 0;
  RequireRegularFile(fd, &size);
  if (size > max_bytes) {
    ::close(fd);
    throw RuntimeError::FromCatalogue(kPathFileAccessError);
  }
  std::string bytes;
  char chunk[kBufferSize];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      if (err == EISDIR)
        throw RuntimeError::FromCatalogue(kPathFileAccessError);
      RaiseErrno(err, native_path);
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
    // The file may have grown since it was opened.
    if (bytes.size() > max_bytes) {
      ::close(fd);
      throw RuntimeError::FromCatalogue(kPathFileAccessError);
    }
  }
  ::close(fd);
  return bytes;
}

int ReplaceFileAtomically(const std::string& native_path,
                          std::string_view bytes) {
  const std::string folder = ParentFolder(native_path);
  // Missing folders are made, as a store file's own folder may not exist yet.
  for (size_t slash = folder.find('/', 1);;
       slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!IsFolder(part) && ::mkdir(part.c_str(), 0777) != 0 &&
        errno != EEXIST) {
      return errno;
    }
    if (slash == std::string::npos) break;
  }
  std::string temp;
  for (int attempt = 0;; ++attempt) {
    // Not a name RemoveLeftoverTemporaryFiles takes: this file has no lock.
    temp = folder + "/.quarvik-store-" + RandomSuffix();
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      return errno;
    }
    int err = WriteAll(fd, bytes.data(), bytes.size());
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), native_path.c_str()) != 0) {
      err = errno;
    }
    if (err != 0) ::unlink(temp.c_str());
    return err;
  }
}

}  // namespace quarvik::platform::internal

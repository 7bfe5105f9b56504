// SPDX-License-Identifier: MIT
#include "platform/store_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/posix/posix_io.h"

namespace quarvik::platform::internal {

// Answers for the store file through stat, a whole read and an atomic replacement, reducing errno
// values and RuntimeError to a kind, nullopt or a number that is 0 on success.
StoreFileKind StatStoreFile(const std::string& native_path,
                            StoreFileStamp* stamp) {
  struct stat st {};
  if (::stat(native_path.c_str(), &st) != 0) {
    // ENOTDIR, a path running through something that is no folder, counts as missing too; on
    // either failure the stamp stays unwritten.
    return errno == ENOENT || errno == ENOTDIR ? StoreFileKind::kMissing
                                               : StoreFileKind::kError;
  }
  stamp->volume = static_cast<uint64_t>(st.st_dev);
  stamp->id = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<int64_t>(st.st_size);
  // 2 s and 5 ns give 2'000'000'005.
  stamp->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                    st.st_mtim.tv_nsec;
  return S_ISDIR(st.st_mode) ? StoreFileKind::kFolder : StoreFileKind::kFile;
}

std::optional<std::string> ReadStoreFile(const std::string& native_path) {
  try {
    // A missing file also gives nullopt, so the result alone does not tell it from a failed read.
    return ReadWholeFile(native_path);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

int32_t ReplaceStoreFile(const std::string& native_path,
                         std::string_view bytes) {
  switch (ReplaceFileAtomically(native_path, bytes)) {
    case 0:
      return 0;
    case EACCES:
    case EPERM:
    case EROFS:
      return 5;
    case ENOSPC:
    case EDQUOT:
      return 112;
    default:
      return 29;
  }
}

}  // namespace quarvik::platform::internal

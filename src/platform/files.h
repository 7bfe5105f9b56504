// SPDX-License-Identifier: MIT
// The files concern of the platform: existence tests, writing (plain and
// temporary files), renaming, deleting, reading lines.
//
// Paths are the system's own Windows-style texts ("root\Work\file.shl"); an
// implementation maps them to its file system (POSIX: each backslash becomes
// a slash). A failing operation raises RuntimeError with a catalogue number
// (error.h). Any thread may call; one file object is used by one thread at a
// time.
#ifndef QUARVIK_PLATFORM_FILES_H_
#define QUARVIK_PLATFORM_FILES_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

class Files {
 public:
  virtual ~Files() = default;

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
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_FILES_H_

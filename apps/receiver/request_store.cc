// SPDX-License-Identifier: MIT
#include "receiver/request_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

namespace quarvik::receiver {
namespace {

// Keeps numbered copies of work files in one folder and appends to a log beside them. Keep does
// its whole job under an exclusive file lock: it finds the next number, fills a hidden temporary
// copy, asks the caller's verdict on it, links it under its final name and records the number
// used. Fail turns the current errno into an exception, so it has to be called before another call
// changes errno.
[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// An open file descriptor, closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(what);
    }
    // write() may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The number a kept file's name begins with, or 0.
int LeadingNumber(const std::string& name) {
  int number = 0;
  const char* end = name.data() + name.size();
  auto [ptr, ec] = std::from_chars(name.data(), end, number);
  // Something must follow the digits: "0012-a.xml" gives 12, while "12" and ".lock" give 0.
  if (ec != std::errc() || ptr == name.data() || ptr == end) return 0;
  return (*ptr == '-' || *ptr == '.') ? number : 0;
}

std::string FileName(int number, const std::string& word,
                     std::string_view suffix) {
  std::string digits = std::to_string(number);
  // Pads to four digits, so 7 becomes "0007"; 12345 stays as it is.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits + "-" + word + std::string(suffix);
}

}  // namespace

RequestStore::RequestStore(std::filesystem::path folder)
    : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
}

std::string RequestStore::SafeWord(std::string_view word) {
  std::string safe;
  // Works on bytes and takes at most 40 of them: "a/b.c" becomes "a_b_c", and a two-byte UTF-8
  // letter becomes two underscores.
  for (const char c : word.substr(0, 40)) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  return safe;
}

KeptRequest RequestStore::Keep(const std::filesystem::path& work_file,
                               std::string_view word, const Verdict& refused) {
  // One receiver at a time picks its number.
  const std::string lock_path = (folder_ / ".lock").string();
  // The lock lasts until this descriptor is closed. Declared first, it is closed last, after the
  // new number has been written.
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (lock.get() < 0) Fail("cannot open " + lock_path);
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) Fail("cannot lock " + lock_path);
  }

  // The next number follows both the kept files and the last number handed
  // out (a start without a work file keeps no file but uses its number).
  int last = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    last = std::max(last, LeadingNumber(entry.path().filename().string()));
  }
  const std::filesystem::path counter_path = folder_ / ".last-number";
  {
    Fd counter(::open(counter_path.c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[32] = {};
    // A counter that cannot be opened, as on the first start, leaves the number found among the
    // file names.
    if (counter.get() >= 0) {
      const ssize_t got = ::read(counter.get(), buffer, sizeof buffer - 1);
      int number = 0;
      if (got > 0) std::from_chars(buffer, buffer + got, number);
      last = std::max(last, number);
    }
  }

  KeptRequest kept;
  kept.number = last + 1;
  Fd source(::open(work_file.c_str(), O_RDONLY | O_CLOEXEC));
  // A missing work file is not an error: the copy is skipped, copied stays false and the number is
  // still recorded.
  if (source.get() < 0 && errno != ENOENT)
    Fail("cannot open " + work_file.string());

  if (source.get() >= 0) {
    // The copy is filled under a hidden name and then linked under its
    // number, so whoever watches the folder sees a kept file only whole;
    // link() never replaces a file of that name.
    std::string temporary = (folder_ / ".copy-XXXXXX").string();
    Fd copy(::mkostemp(temporary.data(), O_CLOEXEC));
    if (copy.get() < 0) Fail("cannot create " + temporary);
    // Removes the hidden name on success and on exceptions alike; after a successful link the data
    // lives on under the numbered name.
    struct Unlink {
      const std::string& path;
      ~Unlink() { ::unlink(path.c_str()); }
    } unlink_temporary{temporary};
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail("cannot read " + work_file.string());
      }
      if (got == 0) break;
      const std::string_view chunk(buffer, static_cast<std::size_t>(got));
      // Counts line feeds, so "a\nb" gives 1.
      for (const char c : chunk) kept.lines += (c == '\n');
      kept.bytes += chunk.size();
      WriteAll(copy.get(), chunk, "cannot write " + temporary);
    }
    // The verdict comes before the link because it decides the suffix; if it throws, no numbered
    // file appears.
    kept.refused = refused(temporary);
    const std::string safe = SafeWord(word);
    // A taken name moves on to the next number, so kept.number may end above last + 1.
    for (;; ++kept.number) {
      kept.copy = folder_ / FileName(kept.number, safe,
                                     kept.refused ? ".rejected.xml" : ".xml");
      if (::link(temporary.c_str(), kept.copy.c_str()) == 0) break;
      if (errno != EEXIST) Fail("cannot create " + kept.copy.string());
    }
    kept.copied = true;
  }

  const std::string number_text = std::to_string(kept.number);
  Fd counter(::open(counter_path.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (counter.get() < 0) Fail("cannot write " + counter_path.string());
  WriteAll(counter.get(), number_text, "cannot write " + counter_path.string());
  return kept;
}

void RequestStore::AppendLog(std::string_view text) {
  const std::filesystem::path log = LogPath();
  Fd fd(::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd.get() < 0) Fail("cannot open " + log.string());
  WriteAll(fd.get(), text, "cannot write " + log.string());
}

}  // namespace quarvik::receiver

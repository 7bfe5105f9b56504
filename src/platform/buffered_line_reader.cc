// SPDX-License-Identifier: MIT
#include "platform/buffered_line_reader.h"

#include <cstring>

#include "platform/error.h"

namespace quarvik::platform::internal {
namespace {

// Splits a file's bytes into lines through one reused buffer. ReadLine takes the bytes between
// pos_ and end_ and calls Fill when they run out, so a line may span several chunks.
constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

bool BufferedLineReader::ReadLine(std::string* line) {
  if (!IsOpen()) throw RuntimeError::FromCatalogue(kBadFileName);
  line->clear();
  bool any = false;
  for (;;) {
    // An empty file gives false at once, but a last line without a carriage return still gives
    // true.
    if (pos_ == end_ && !Fill()) return any;
    any = true;
    const char* begin = buffer_.get() + pos_;
    const char* stop = buffer_.get() + end_;
    const char* cr = static_cast<const char*>(
        std::memchr(begin, '\r', static_cast<size_t>(stop - begin)));
    if (cr == nullptr) {
      line->append(begin, stop);
      pos_ = end_;
      continue;
    }
    // Copied before the next Fill, which overwrites the bytes that begin and cr point into.
    line->append(begin, cr);
    pos_ = static_cast<size_t>(cr - buffer_.get()) + 1;
    // A line feed right after the carriage return belongs to the line end.
    if (pos_ == end_ && !Fill()) return true;
    if (buffer_[pos_] == '\n') ++pos_;
    return true;
  }
}

bool BufferedLineReader::Fill() {
  // After a read of 0 bytes, ReadSome is not called again.
  if (eof_) return false;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  const size_t got = ReadSome(buffer_.get(), kBufferSize);
  pos_ = 0;
  end_ = got;
  if (got == 0) eof_ = true;
  return end_ > 0;
}

}  // namespace quarvik::platform::internal

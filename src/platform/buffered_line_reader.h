// SPDX-License-Identifier: MIT
// The line splitting both platforms' file readers share: a line ends at a
// carriage return, and a line feed right after it belongs to that line end;
// a line feed alone is part of the line. A platform supplies the bytes.
#ifndef QUARVIK_PLATFORM_BUFFERED_LINE_READER_H_
#define QUARVIK_PLATFORM_BUFFERED_LINE_READER_H_

#include <cstddef>
#include <memory>
#include <string>

#include "platform/env.h"

namespace quarvik::platform::internal {

class BufferedLineReader : public LineReader {
 public:
  // Raises kBadFileName once the file is closed.
  bool ReadLine(std::string* line) final;

 protected:
  virtual bool IsOpen() const = 0;
  // Reads up to `size` bytes into `data`; 0 at the end of the file. Raises
  // the platform's error when the read fails.
  virtual size_t ReadSome(char* data, size_t size) = 0;

 private:
  // Reads the next chunk; false at the end of the file.
  bool Fill();

  // Allocated at the first read and never cleared: only the bytes read
  // are looked at.
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
};

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_BUFFERED_LINE_READER_H_

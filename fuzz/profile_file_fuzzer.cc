// SPDX-License-Identifier: MIT
// The profile-file reads on any bytes (UTF-8, UTF-16LE with its byte-order
// mark, Windows-1252) with any section and key. Properties: values come out
// as UTF-8, the string read never exceeds its buffer, and a value found is
// found again under the section and key in another letter case.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "platform/profile_file.h"
#include "platform/text.h"

namespace {

size_t CodePoints(const std::string& utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

std::string SwapAsciiCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace internal = quarvik::platform::internal;
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(40);
  const std::string key = input.ConsumeRandomLengthString(40);
  const uint32_t buffer_size = input.ConsumeIntegralInRange<uint32_t>(0, 300);
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  const std::optional<std::string> value =
      internal::FindProfileValue(bytes, section, key);
  if (value) {
    QUARVIK_FUZZ_CHECK(quarvik::platform::IsValidUtf8(*value),
                       "a profile value that is not UTF-8");
    QUARVIK_FUZZ_CHECK(internal::FindProfileValue(bytes, SwapAsciiCase(section),
                                                  SwapAsciiCase(key)) == value,
                       "section and key matched with regard to case");
  }
  const std::string read =
      internal::ProfileString(value, "fallback  ", buffer_size);
  QUARVIK_FUZZ_CHECK(CodePoints(read) + 1 <= std::max<uint32_t>(buffer_size, 1),
                     "the string read overruns its buffer");
  internal::ProfileInt(value, -7);
  return 0;
}

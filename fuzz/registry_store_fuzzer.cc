// SPDX-License-Identifier: MIT
// The regedit-file settings store on any file: raw bytes, or a body behind
// each header the store knows, in UTF-8 and in UTF-16LE with its byte-order
// mark. Properties: a value's size asked first then read with that buffer
// agrees, a short buffer answers 234; on a store it accepts, adding a key
// and deleting it again gives back the file byte for byte (a last line
// without a line end keeps the one it was given), and the value set is read
// back by a second store on the same file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/env.h"
#include "platform/registry_store.h"
#include "platform/text.h"

namespace {

using quarvik::platform::internal::RegistryStore;
namespace platform = quarvik::platform;

std::string StoreBytes(int form, const std::string& body) {
  switch (form) {
    case 1:
      return "Windows Registry Editor Version 5.00\r\n\r\n" + body;
    case 2:
      return "REGEDIT4\r\n\r\n" + body;
    case 3:
      return platform::EncodeTextFile(
          "Windows Registry Editor Version 5.00\r\n\r\n" + body,
          platform::TextFileEncoding::kUtf16Le);
    case 4:
      return "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n" + body;
    default:
      return body;
  }
}

// Reads one value the way the settings code does: its size first, then the
// value into a buffer of that size.
void QueryValue(RegistryStore& store, platform::RegKey key,
                const std::string& name) {
  uint32_t type = 0;
  uint32_t size = 0;
  if (store.Query(key, name, &type, nullptr, &size) !=
      platform::kErrorSuccess) {
    return;
  }
  std::vector<uint8_t> buffer(size + 1);
  uint32_t read_type = 0;
  uint32_t read_size = size;
  QUARVIK_FUZZ_CHECK(store.Query(key, name, &read_type, buffer.data(),
                                 &read_size) == platform::kErrorSuccess,
                     "a value of the size it gave cannot be read");
  QUARVIK_FUZZ_CHECK(read_type == type && read_size == size,
                     "a value's type or size changes between reads");
  if (size > 0) {
    uint32_t short_size = size - 1;
    QUARVIK_FUZZ_CHECK(store.Query(key, name, &read_type, buffer.data(),
                                   &short_size) == platform::kErrorMoreData,
                       "a short buffer is not answered with 234");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int form = input.ConsumeIntegralInRange(0, 4);
  const std::string sub_key = input.ConsumeRandomLengthString(80);
  const std::string value_name = input.ConsumeRandomLengthString(40);
  const std::string body = input.ConsumeRemainingBytesAsString();
  const std::string bytes = StoreBytes(form, body);
  const std::string path = quarvik::fuzz::ScratchFolder() + "/registry.reg";
  quarvik::fuzz::WriteFile(path, bytes);

  {
    RegistryStore store(path);
    for (const platform::RegKey root :
         {platform::kHkeyCurrentUser, platform::kHkeyClassesRoot,
          platform::kHkeyLocalMachine}) {
      for (const std::string& name :
           {sub_key, std::string("SOFTWARE\\QUARVIK2005")}) {
        platform::RegKey key = 0;
        if (store.Open(root, name, &key) != platform::kErrorSuccess) continue;
        QueryValue(store, key, value_name);
        QueryValue(store, key, "Path");
        QueryValue(store, key, "");
        store.Close(key);
      }
    }
    if (store.state() != platform::StoreFileState::kRegistryExport) return 0;
    // The probe key must be new to the file for its deletion to restore it.
    std::string folded = platform::DecodeTextFile(bytes);
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (folded.find("quarvikfuzzprobe") != std::string::npos) return 0;

    const std::string probe = "Software\\QuarvikFuzzProbe\\Inner";
    platform::RegKey created = 0;
    if (store.Create(platform::kHkeyCurrentUser, probe, &created) !=
        platform::kErrorSuccess) {
      return 0;
    }
    const std::string text = "C:\\Morvane \xC3\xA6\xC3\xB8";
    QUARVIK_FUZZ_CHECK(
        store.Set(created, "Path", platform::kRegSz,
                  std::string(text) + '\0') == platform::kErrorSuccess,
        "a value cannot be set in a store that takes keys");
    store.Close(created);
  }
  {
    RegistryStore again(path);
    platform::RegKey key = 0;
    QUARVIK_FUZZ_CHECK(again.Open(platform::kHkeyCurrentUser,
                                  "SOFTWARE\\QUARVIKFUZZPROBE\\INNER",
                                  &key) == platform::kErrorSuccess,
                       "a key written is not found by the next store");
    uint32_t type = 0;
    uint32_t value_size = 0;
    QUARVIK_FUZZ_CHECK(again.Query(key, "path", &type, nullptr, &value_size) ==
                               platform::kErrorSuccess &&
                           type == platform::kRegSz,
                       "a value written is not found by the next store");
    again.Close(key);
    QUARVIK_FUZZ_CHECK(again.DeleteTree(platform::kHkeyCurrentUser,
                                        "Software\\QuarvikFuzzProbe") ==
                           platform::kErrorSuccess,
                       "the key added cannot be deleted");
  }
  const std::string after = quarvik::fuzz::ReadFile(path);
  // A last line without a line end is given one (and a blank line) by the
  // key appended after it, and keeps them when the key goes: the file's
  // bytes are kept, followed by line ends.
  const std::string text = platform::DecodeTextFile(bytes);
  const bool open_last_line = !text.empty() && text.back() != '\n';
  QUARVIK_FUZZ_CHECK(open_last_line ? after.starts_with(bytes) : after == bytes,
                     "adding a key and deleting it changed the file from " +
                         quarvik::fuzz::JsonString(bytes) + " to " +
                         quarvik::fuzz::JsonString(after));
  return 0;
}

// SPDX-License-Identifier: MIT
// The receiver's folder of kept requests: each start of the activator gets
// the next number, and the work file it found is copied to NNNN-WORD.xml.
// Nothing there is ever overwritten, also when several receivers run at once.
#ifndef QUARVIK_RECEIVER_REQUEST_STORE_H_
#define QUARVIK_RECEIVER_REQUEST_STORE_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quarvik::receiver {

// One kept request.
struct KeptRequest {
  int number = 0;
  bool copied = false;         // false when there was no work file
  bool refused = false;        // kept as NNNN-WORD.rejected.xml
  std::filesystem::path copy;  // the copy's path when copied
  std::uintmax_t bytes = 0;
  std::uintmax_t lines = 0;  // line feeds in the copy
};

class RequestStore {
 public:
  // `folder` is created when missing. Raises std::system_error on failure.
  explicit RequestStore(std::filesystem::path folder);

  // Decides, on the whole copy under a hidden name, whether it is refused.
  using Verdict = std::function<bool(const std::filesystem::path& copy)>;

  // Reserves the next number and copies `work_file` to NNNN-WORD.xml, or to
  // NNNN-WORD.rejected.xml when `refused` says so, WORD being `word` with
  // every character outside letters, digits, '-' and '_' replaced by '_'
  // (so an argument cannot name a path elsewhere). The copy gets its one
  // name only when whole and judged.
  KeptRequest Keep(const std::filesystem::path& work_file,
                   std::string_view word, const Verdict& refused);
  // Appends `text` to receiver.log in one write.
  void AppendLog(std::string_view text);

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path LogPath() const { return folder_ / "receiver.log"; }

  // The file-name form of an activator argument.
  static std::string SafeWord(std::string_view word);

 private:
  std::filesystem::path folder_;
};

}  // namespace quarvik::receiver

#endif  // QUARVIK_RECEIVER_REQUEST_STORE_H_

// SPDX-License-Identifier: MIT
// A platform double for tests: real files through the POSIX implementation
// (the same path mapping, so Windows-style path texts inside a test's temp
// folder work), an in-memory or file settings store, and a record of
// everything shown or started. Any file or process operation can be made to
// fail with a catalogue error.
#ifndef QUARVIK_PLATFORM_TEST_ENV_H_
#define QUARVIK_PLATFORM_TEST_ENV_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace quarvik::platform {

enum class Operation {
  kFindEntry,
  kDeleteFile,
  kNewWritableFile,
  kNewTemporaryFile,
  kAppend,
  kCloseFile,
  kRenameFile,
  kNewLineReader,
  kReadLine,
  kStartProcess,
};

class TestEnv : public EnvWrapper {
 public:
  // `registry_path` empty: an empty store that lives in memory only.
  explicit TestEnv(RegionalSettings regional = {},
                   std::string registry_path = {});
  ~TestEnv() override;

  // Makes the `nth` (1-based) call of `op` from now on raise error `number`,
  // and, with `sticky`, every call after it too. `path_contains` limits the
  // fault to calls whose path holds that text (kAppend and kCloseFile match
  // the path the file was opened with).
  void FailOn(Operation op, int32_t number, int nth = 1, bool sticky = false,
              std::string path_contains = {});
  void ClearFaults();

  // When true, StartProcess really starts the program (through the POSIX
  // implementation) besides recording it. Default false: recorded only.
  void set_run_processes(bool run) { run_processes_ = run; }

  const std::vector<std::string>& messages() const { return messages_; }
  // Every warning shown, in order.
  const std::vector<std::string>& warnings() const { return warnings_; }
  const std::vector<ProcessStart>& process_starts() const {
    return process_starts_;
  }
  // Every SetBusyPointer call in order.
  const std::vector<bool>& busy_pointer_calls() const { return busy_calls_; }
  bool busy() const { return !busy_calls_.empty() && busy_calls_.back(); }
  // Counts of calls made, by operation.
  int calls(Operation op) const;
  // Counts of registry operations (RegOpenKeyEx) and profile reads made.
  int registry_opens() const { return registry_opens_; }
  int profile_reads() const { return profile_reads_; }
  void set_regional(RegionalSettings regional) { regional_ = regional; }

  // Env (the other operations go to the POSIX platform unchanged):
  std::optional<EntryInfo> FindEntry(std::string_view path) override;
  void DeleteFile(std::string_view path) override;
  std::unique_ptr<WritableFile> NewWritableFile(std::string_view path) override;
  std::unique_ptr<WritableFile> NewTemporaryFile(std::string_view folder,
                                                 std::string* path) override;
  void RenameFile(std::string_view from, std::string_view to) override;
  std::unique_ptr<LineReader> NewLineReader(std::string_view path) override;
  void StartProcess(std::string_view program,
                    std::string_view argument) override;
  void ShowMessage(std::string_view text) override;
  void SetBusyPointer(bool busy) override;
  void ShowWarning(std::string_view text) override;
  const RegionalSettings& Regional() const override { return regional_; }
  int32_t RegOpenKeyEx(RegKey root, std::string_view sub_key,
                       RegKey* result) override;
  std::string GetPrivateProfileString(std::string_view section,
                                      std::string_view key,
                                      std::string_view fallback,
                                      uint32_t buffer_size,
                                      std::string_view file) override;
  int32_t GetPrivateProfileInt(std::string_view section, std::string_view key,
                               int32_t fallback,
                               std::string_view file) override;

  // Counts a call of `op` and raises the injected fault for it on `path`, if
  // one is due. Used by every operation and the file wrappers this double
  // hands out.
  void MaybeFail(Operation op, std::string_view path);

 private:
  struct Fault;
  RegionalSettings regional_;
  std::vector<Fault> faults_;
  std::vector<std::string> messages_;
  std::vector<std::string> warnings_;
  std::vector<ProcessStart> process_starts_;
  std::vector<bool> busy_calls_;
  std::vector<int> call_counts_;
  int registry_opens_ = 0;
  int profile_reads_ = 0;
  bool run_processes_ = false;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_TEST_ENV_H_

// SPDX-License-Identifier: MIT
#include "platform/test_env.h"

#include <utility>

#include "platform/error.h"
#include "platform/test_env_target.h"

namespace quarvik::platform {
namespace {

constexpr int kOperationCount = static_cast<int>(Operation::kStartProcess) + 1;

// A file handed out by the double: each call may fail first.
class TestWritableFile : public WritableFile {
 public:
  TestWritableFile(TestEnv* env, std::string path,
                   std::unique_ptr<WritableFile> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}

  void Append(std::string_view bytes) override {
    env_->MaybeFail(Operation::kAppend, path_);
    base_->Append(bytes);
  }
  void Close() override {
    env_->MaybeFail(Operation::kCloseFile, path_);
    base_->Close();
  }

 private:
  TestEnv* env_;
  std::string path_;
  std::unique_ptr<WritableFile> base_;
};

class TestLineReader : public LineReader {
 public:
  TestLineReader(TestEnv* env, std::string path,
                 std::unique_ptr<LineReader> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}

  bool ReadLine(std::string* line) override {
    env_->MaybeFail(Operation::kReadLine, path_);
    return base_->ReadLine(line);
  }
  void Close() override { base_->Close(); }

 private:
  TestEnv* env_;
  std::string path_;
  std::unique_ptr<LineReader> base_;
};

}  // namespace

struct TestEnv::Fault {
  Operation op;
  int32_t number;
  int remaining;  // matching calls still to pass before it fires
  bool sticky;
  std::string path_contains;
  bool spent = false;
};

TestEnv::TestEnv(RegionalSettings regional, std::string registry_path)
    : EnvWrapper(
          internal::NewTestEnvTarget(regional, std::move(registry_path))),
      regional_(std::move(regional)),
      call_counts_(kOperationCount, 0) {}

TestEnv::~TestEnv() = default;

void TestEnv::FailOn(Operation op, int32_t number, int nth, bool sticky,
                     std::string path_contains) {
  faults_.push_back(Fault{op, number, nth < 1 ? 0 : nth - 1, sticky,
                          std::move(path_contains)});
}

void TestEnv::ClearFaults() { faults_.clear(); }

int TestEnv::calls(Operation op) const {
  return call_counts_[static_cast<size_t>(op)];
}

void TestEnv::MaybeFail(Operation op, std::string_view path) {
  ++call_counts_[static_cast<size_t>(op)];
  for (Fault& fault : faults_) {
    if (fault.op != op || fault.spent) continue;
    if (!fault.path_contains.empty() &&
        path.find(fault.path_contains) == std::string_view::npos) {
      continue;
    }
    if (fault.remaining > 0) {
      --fault.remaining;
      continue;
    }
    if (!fault.sticky) fault.spent = true;
    throw RuntimeError::FromCatalogue(fault.number);
  }
}

std::optional<EntryInfo> TestEnv::FindEntry(std::string_view path) {
  MaybeFail(Operation::kFindEntry, path);
  return target().FindEntry(path);
}

void TestEnv::DeleteFile(std::string_view path) {
  MaybeFail(Operation::kDeleteFile, path);
  target().DeleteFile(path);
}

std::unique_ptr<WritableFile> TestEnv::NewWritableFile(std::string_view path) {
  MaybeFail(Operation::kNewWritableFile, path);
  return std::make_unique<TestWritableFile>(this, std::string(path),
                                            target().NewWritableFile(path));
}

std::unique_ptr<WritableFile> TestEnv::NewTemporaryFile(std::string_view folder,
                                                        std::string* path) {
  MaybeFail(Operation::kNewTemporaryFile, folder);
  auto base = target().NewTemporaryFile(folder, path);
  return std::make_unique<TestWritableFile>(this, *path, std::move(base));
}

void TestEnv::RenameFile(std::string_view from, std::string_view to) {
  // The path filter matches either name.
  std::string both(from);
  both.push_back('\n');
  both.append(to);
  MaybeFail(Operation::kRenameFile, both);
  target().RenameFile(from, to);
}

std::unique_ptr<LineReader> TestEnv::NewLineReader(std::string_view path) {
  MaybeFail(Operation::kNewLineReader, path);
  return std::make_unique<TestLineReader>(this, std::string(path),
                                          target().NewLineReader(path));
}

void TestEnv::StartProcess(std::string_view program,
                           std::string_view argument) {
  MaybeFail(Operation::kStartProcess, program);
  if (run_processes_) target().StartProcess(program, argument);
  process_starts_.push_back({std::string(program), std::string(argument)});
}

void TestEnv::ShowMessage(std::string_view text) {
  messages_.emplace_back(text);
}

void TestEnv::SetBusyPointer(bool busy) { busy_calls_.push_back(busy); }

void TestEnv::ShowWarning(std::string_view text) {
  warnings_.emplace_back(text);
}

int32_t TestEnv::RegOpenKeyEx(RegKey root, std::string_view sub_key,
                              RegKey* result) {
  ++registry_opens_;
  return target().RegOpenKeyEx(root, sub_key, result);
}

std::string TestEnv::GetPrivateProfileString(std::string_view section,
                                             std::string_view key,
                                             std::string_view fallback,
                                             uint32_t buffer_size,
                                             std::string_view file) {
  ++profile_reads_;
  return target().GetPrivateProfileString(section, key, fallback, buffer_size,
                                          file);
}

int32_t TestEnv::GetPrivateProfileInt(std::string_view section,
                                      std::string_view key, int32_t fallback,
                                      std::string_view file) {
  ++profile_reads_;
  return target().GetPrivateProfileInt(section, key, fallback, file);
}

}  // namespace quarvik::platform

// SPDX-License-Identifier: MIT
// The platform's concerns: a wrapper replaces one of them with a small
// object of its own and forwards the rest, and the platform the build is
// for loads shared libraries (the POSIX platform here, Win32 under Wine).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/env_wrapper.h"
#include "platform/test_env.h"
#include "support/temp_dir.h"

namespace quarvik::platform {
namespace {

// A user interface that only records: all a test writes to change one
// concern.
class RecordingUserInterface : public UserInterface {
 public:
  void ShowMessage(std::string_view text) override { shown.emplace_back(text); }
  void SetBusyPointer(bool busy) override { busy_calls.push_back(busy); }
  void ShowWarning(std::string_view text) override {
    warned.emplace_back(text);
  }
  std::vector<std::string> shown;
  std::vector<std::string> warned;
  std::vector<bool> busy_calls;
};

TEST(EnvConcerns, AWrapperReplacesOneConcernAndForwardsTheRest) {
  testing::TempDir temp;
  auto target = std::make_unique<TestEnv>();
  TestEnv& inner = *target;
  RecordingUserInterface ui;
  EnvWrapper env(std::move(target), {.user_interface = &ui});
  env.ShowMessage("one");
  env.SetBusyPointer(true);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"one"});
  EXPECT_EQ(ui.busy_calls, std::vector<bool>{true});
  EXPECT_TRUE(inner.messages().empty()) << "the replaced concern is not";
  // Files and processes still reach the target.
  const std::string path = temp.Sub("file.txt");
  auto file = env.NewWritableFile(path);
  file->Append("x");
  file->Close();
  EXPECT_TRUE(env.FindEntry(path).has_value());
  EXPECT_EQ(inner.calls(Operation::kNewWritableFile), 1);
  env.StartProcess("program", "F6");
  ASSERT_EQ(inner.process_starts().size(), 1u);
  EXPECT_EQ(inner.process_starts()[0].argument, "F6");
}

#ifdef _WIN32
constexpr char kSystemLibrary[] = "kernel32.dll";
constexpr char kSystemSymbol[] = "GetProcAddress";
#else
constexpr char kSystemLibrary[] = "libc.so.6";
constexpr char kSystemSymbol[] = "strlen";
#endif

TEST(EnvConcerns, SharedLibrariesLoadOrSayWhyNot) {
  TestEnv env;
  std::string reason;
  std::unique_ptr<SharedLibrary> library =
      env.LoadSharedLibrary(kSystemLibrary, &reason);
  ASSERT_NE(library, nullptr) << reason;
  EXPECT_NE(library->Symbol(kSystemSymbol), nullptr);
  EXPECT_EQ(library->Symbol("QuarvikNoSuchSymbol"), nullptr);

  testing::TempDir temp;
  for (const std::string& path :
       {temp.Sub("missing.dll"), temp.WriteFile("text.dll", "not a library"),
        std::string("bad\0name", 8)}) {
    reason.clear();
    EXPECT_EQ(env.LoadSharedLibrary(path, &reason), nullptr) << path;
    EXPECT_FALSE(reason.empty()) << path;
  }
}

}  // namespace
}  // namespace quarvik::platform

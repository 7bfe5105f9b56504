// SPDX-License-Identifier: MIT
// Locating the install root, the existence tests and starting the activator.
#include "hand_off/install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/test_env.h"
#include "support/install_sandbox.h"
#include "support/wait.h"

namespace quarvik::hand_off {
namespace {

using platform::Operation;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Exercises the lookup of the install root, the existence tests and the start of the activator
// against real folders and a registry store. A test usually prepares an InstallSandbox, takes an
// environment from it, runs one or more calls and then reads what the environment recorded:
// messages, process starts and registry opens. An InstallLocation carries the result from one call
// to the next, so the tests also fix when a kept root is used instead of a new registry read.
// Files and store are set up before the call under test, as the results depend on what is on disk
// at that moment.
constexpr char kNotInRegistry[] =
    "Could not find path to Morvane in Registry - program aborted.";
constexpr char kPathNotFound[] = "Path to Morvane/Quarvik2005 not found: ";
constexpr char kNoActivator[] = "Could not find program Tondrake: ";

struct LocateCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  const char* label;
  // The store: "" for none; otherwise the Path value to write, where {root}
  // stands for the sandbox's install root.
  enum class Store { kNone, kPath, kBody } store;
  // For kPath this is the bare value; for kBody it is the store's whole content, key line and
  // value lines with their line ends. kNone ignores it.
  std::string text;
  bool found;
  // The message shown, {root} as above; the located root when found.
  std::string expected;
  // What the finding says, whose message that is.
  InstallFinding::Cause cause;
};

// GoogleTest finds this overload through the argument's namespace and prints the label in place of
// a dump of the struct's bytes.
void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.label; }

// Replaces each {root} mark. With the root "/t/a", "{root}\Gone" becomes "/t/a\Gone", and the
// search goes on at index 4, behind the inserted text, so a root that itself contained the mark
// could not cause an endless loop.
std::string Expand(std::string text, const std::string& root) {
  const std::string mark = "{root}";
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + root.size())) {
    text.replace(at, mark.size(), root);
  }
  return text;
}

// Serves only the TEST_P below. The plain TESTs that share its name don't derive from it; the
// "Cases/" prefix of the instantiation keeps the two suites' names apart.
class HandOffFindInstallPathTest : public ::testing::TestWithParam<LocateCase> {
};

TEST_P(HandOffFindInstallPathTest, LocatesOrSaysWhy) {
  const LocateCase& c = GetParam();
  testing::InstallSandbox sandbox;
  // The file and the hidden folder lie beside the install root, where the cases reach them through
  // "{root}/../". They must exist before the lookup runs.
  sandbox.temp().WriteFile("a file", "not a folder");
  std::filesystem::create_directories(sandbox.temp().Sub(".hidden"));
  const std::string text = Expand(c.text, sandbox.root());
  switch (c.store) {
    case LocateCase::Store::kNone:
      sandbox.WriteStore("");
      break;
    case LocateCase::Store::kPath:
      sandbox.WriteStoreWithPath(text);
      break;
    case LocateCase::Store::kBody:
      sandbox.WriteStore(text);
      break;
  }
  auto env = sandbox.NewEnv();
  InstallLocation location;
  EXPECT_EQ(FindInstallPath(*env, location), c.found);
  const std::string expected = Expand(c.expected, sandbox.root());
  // The message is made from the finding the location keeps.
  EXPECT_EQ(location.finding.cause, c.cause);
  // NoKey and KeyWithoutPath show the same text, so only the cause checked above tells them apart.
  if (!c.found) {
    EXPECT_EQ(InstallMessage(location.finding), expected);
  }
  if (c.found) {
    EXPECT_THAT(env->messages(), IsEmpty());
    EXPECT_EQ(location.install_root, expected);
    // The tail is joined to the root exactly as stored. A root kept with its trailing backslash
    // therefore yields two backslashes before Work.
    EXPECT_EQ(location.work_file_path, expected + "\\Work\\Quarvik2005.shl");
  } else {
    // A failed lookup shows exactly one message and leaves both paths empty, which is how later
    // calls can tell that no root is known.
    EXPECT_THAT(env->messages(), ElementsAre(expected));
    EXPECT_EQ(location.install_root, "");
    EXPECT_EQ(location.work_file_path, "");
  }
}

// MachineKeyOnly stores "/", a folder that exists, so the case would be found if the lookup fell
// back to the machine's key. The two empty cases differ: an empty Path text leaves nothing after
// the message's colon, while a value of zero bytes leaves the default "No Name" there.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOffFindInstallPathTest,
    ::testing::Values(
        LocateCase{"Folder", LocateCase::Store::kPath, "{root}", true, "{root}",
                   InstallFinding::Cause::kFound},
        LocateCase{"TrailingBackslashKept", LocateCase::Store::kPath,
                   "{root}\\", true, "{root}\\", InstallFinding::Cause::kFound},
        LocateCase{"FileCountsAsFolder", LocateCase::Store::kPath,
                   "{root}/../a file", true, "{root}/../a file",
                   InstallFinding::Cause::kFound},
        LocateCase{"NoKey", LocateCase::Store::kNone, "", false, kNotInRegistry,
                   InstallFinding::Cause::kNoKey},
        LocateCase{"KeyWithoutPath", LocateCase::Store::kBody,
                   "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
                   "\"Other\"=\"x\"\r\n",
                   false, kNotInRegistry, InstallFinding::Cause::kNoValue},
        LocateCase{"MachineKeyOnly", LocateCase::Store::kBody,
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUARVIK2005]\r\n"
                   "\"Path\"=\"/\"\r\n",
                   false, kNotInRegistry, InstallFinding::Cause::kNoKey},
        LocateCase{"MissingFolder", LocateCase::Store::kPath, "{root}\\Gone",
                   false, std::string(kPathNotFound) + "{root}\\Gone",
                   InstallFinding::Cause::kRootMissing},
        LocateCase{"HiddenFolder", LocateCase::Store::kPath,
                   "{root}/../.hidden", false,
                   std::string(kPathNotFound) + "{root}/../.hidden",
                   InstallFinding::Cause::kRootMissing},
        LocateCase{"EmptyPath", LocateCase::Store::kPath, "", false,
                   kPathNotFound, InstallFinding::Cause::kRootMissing},
        LocateCase{"EmptyValueLeavesDefault", LocateCase::Store::kBody,
                   "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
                   "\"Path\"=hex(1):\r\n",
                   false, std::string(kPathNotFound) + "No Name",
                   InstallFinding::Cause::kRootMissing}),
    [](const auto& info) { return std::string(info.param.label); });

// Past the root, the installation's parts, each named with the path tried.
TEST(HandOffLocateInstallTest, NamesTheFirstMissingPart) {
  using Cause = InstallFinding::Cause;
  testing::InstallSandbox sandbox;
  sandbox.InstallActivator();
  auto env = sandbox.NewEnv();
  InstallFinding finding = LocateInstall(*env);
  EXPECT_EQ(finding.cause, Cause::kFound);
  EXPECT_EQ(finding.install_root, sandbox.root());

  // Parts are taken away from the last one checked to the first, so each step reveals an earlier
  // check.
  std::filesystem::remove(sandbox.NativeActivator());
  finding = LocateInstall(*env);
  EXPECT_EQ(finding.cause, Cause::kActivatorMissing);
  EXPECT_EQ(finding.path_tried, sandbox.activator());
  EXPECT_EQ(InstallMessage(finding), kNoActivator + sandbox.activator());

  // The activator is still gone here, yet the work folder is the part reported: it is checked
  // first.
  std::filesystem::remove_all(sandbox.NativeWorkFolder());
  finding = LocateInstall(*env);
  EXPECT_EQ(finding.cause, Cause::kWorkFolderMissing);
  EXPECT_EQ(finding.path_tried, sandbox.work_folder());

  // The activator's message at the start is made from the same finding.
  InstallLocation location = sandbox.Location();
  // Only the activator is looked for at this point, so the missing work folder goes unmentioned.
  // The single message expected below also shows that the three LocateInstall calls displayed
  // nothing.
  StartActivator(*env, location, "F6");
  EXPECT_EQ(location.finding.cause, Cause::kActivatorMissing);
  EXPECT_THAT(env->messages(), ElementsAre(kNoActivator + sandbox.activator()));
}

TEST(HandOffFindInstallPathTest, TextStoredWithoutZeroIsWhole) {
  testing::InstallSandbox sandbox;
  std::string bytes;
  // The unsigned type matters for bytes above 7f: a negative char would widen to ffffffc3 instead
  // of c3 and be cut short in the buffer. The root "/t" gives "2f,74", with no closing 00.
  for (unsigned char c : sandbox.root()) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", c);
    if (!bytes.empty()) bytes += ',';
    bytes += hex;
  }
  sandbox.WriteStore(
      "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
      "\"Path\"=hex(1):" +
      bytes + "\r\n");
  auto env = sandbox.NewEnv();
  InstallLocation location;
  ASSERT_TRUE(FindInstallPath(*env, location))
      << ::testing::PrintToString(env->messages());
  EXPECT_EQ(location.install_root, sandbox.root());
}

TEST(HandOffFindInstallPathTest, RunTimeErrorShowsItsDescription) {
  testing::InstallSandbox sandbox;
  auto env = sandbox.NewEnv();
  // The lookup turns this error into a message and a false result, whereas StartActivator lets a
  // failed start reach its caller.
  env->FailOn(Operation::kFindEntry, platform::kDeviceIoError);
  InstallLocation location;
  EXPECT_FALSE(FindInstallPath(*env, location));
  EXPECT_THAT(env->messages(), ElementsAre("Device I/O error"));
  EXPECT_EQ(location.work_file_path, "");
}

TEST(HandOffFindInstallPathTest, RetriesUntilTheKeyExistsThenNeverReadsAgain) {
  testing::InstallSandbox sandbox;
  // The sandbox supplies only the folder here; the key is written through this environment's own
  // registry calls.
  platform::TestEnv env;  // an empty store in memory
  InstallLocation location;
  EXPECT_FALSE(EnsureInstallPath(env, location));
  EXPECT_FALSE(EnsureInstallPath(env, location));
  EXPECT_THAT(env.messages(), ElementsAre(kNotInRegistry, kNotInRegistry));

  platform::RegKey key = 0;
  ASSERT_EQ(env.RegCreateKeyEx(platform::kHkeyCurrentUser,
                               "SOFTWARE\\QUARVIK2005", &key),
            0);
  // The closing zero is part of the stored data, so it is appended explicitly.
  const std::string data = sandbox.root() + std::string(1, '\0');
  ASSERT_EQ(env.RegSetValueEx(key, "Path", platform::kRegSz, data), 0);
  ASSERT_EQ(env.RegCloseKey(key), 0);

  EXPECT_TRUE(EnsureInstallPath(env, location));
  EXPECT_EQ(location.install_root, sandbox.root());
  // Taken after the successful lookup, as the baseline that the later calls must leave unchanged.
  const int reads = env.registry_opens();

  // A changed value is not seen again while the location is kept.
  ASSERT_EQ(env.RegCreateKeyEx(platform::kHkeyCurrentUser,
                               "SOFTWARE\\QUARVIK2005", &key),
            0);
  // The length 11 is ten characters and the zero; without it the string would end before the zero.
  ASSERT_EQ(env.RegSetValueEx(key, "Path", platform::kRegSz,
                              std::string("/elsewhere\0", 11)),
            0);
  ASSERT_EQ(env.RegCloseKey(key), 0);
  sandbox.InstallActivator();
  EXPECT_TRUE(EnsureInstallPath(env, location));
  StartActivator(env, location, "F6");
  StartActivator(env, location, "F7");
  EXPECT_EQ(env.registry_opens(), reads);
  EXPECT_EQ(location.install_root, sandbox.root());
  // Both messages date from the two failed tries at the start.
  EXPECT_EQ(env.messages().size(), 2u);
  ASSERT_EQ(env.process_starts().size(), 2u);
  EXPECT_EQ(env.process_starts()[1].program, sandbox.activator());
}

// A visible file also passes as a folder, but a folder does not pass as a file, and hidden entries
// pass as neither. The second case reaches the same file through a backslash.
TEST(HandOffExistsTest, FilesAndFolders) {
  testing::TempDir temp;
  temp.WriteFile("file.lqp", "x");
  temp.WriteFile(".hidden.lqp", "x");
  std::filesystem::create_directories(temp.Sub("folder"));
  std::filesystem::create_directories(temp.Sub(".hidden folder"));
  const struct {
    std::string path;
    bool file;
    bool folder;
  } cases[] = {
      {temp.Sub("file.lqp"), true, true},
      {temp.path().string() + "\\file.lqp", true, true},
      {temp.Sub(".hidden.lqp"), false, false},
      {temp.Sub("folder"), false, true},
      {temp.Sub(".hidden folder"), false, false},
      {temp.Sub("missing"), false, false},
      {"", false, false},
  };
  platform::TestEnv env;
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(env, c.path), c.file) << c.path;
    EXPECT_EQ(FolderExists(env, c.path), c.folder) << c.path;
  }
}

TEST(HandOffExistsTest, RejectedPathRaises) {
  platform::TestEnv env;
  // The length 8 keeps the zero and what follows it; without it the path would be plain "bad",
  // which is merely missing and raises nothing.
  const std::string bad("bad\0name", 8);
  EXPECT_THROW(FileExists(env, bad), platform::RuntimeError);
  EXPECT_THROW(FolderExists(env, bad), platform::RuntimeError);
}

TEST(HandOffStartActivatorTest, StartsProgramOnlyWhenItIsAFile) {
  enum class Program { kNone, kFolder, kFile };
  for (Program program : {Program::kNone, Program::kFolder, Program::kFile}) {
    testing::InstallSandbox sandbox;
    // A folder bearing the program's name must be refused just like a missing program.
    if (program == Program::kFolder) {
      std::filesystem::create_directories(sandbox.NativeActivator());
    } else if (program == Program::kFile) {
      sandbox.InstallActivator();
    }
    auto env = sandbox.NewEnv();
    InstallLocation location = sandbox.Location();
    StartActivator(*env, location, "Kalvex");
    if (program == Program::kFile) {
      EXPECT_THAT(env->messages(), IsEmpty());
      ASSERT_EQ(env->process_starts().size(), 1u);
      EXPECT_EQ(env->process_starts()[0].program, sandbox.activator());
      EXPECT_EQ(env->process_starts()[0].argument, "Kalvex");
    } else {
      EXPECT_THAT(env->messages(),
                  ElementsAre(kNoActivator + sandbox.activator()));
      EXPECT_THAT(env->process_starts(), IsEmpty());
    }
    EXPECT_EQ(env->registry_opens(), 0) << "the root was known already";
  }
}

TEST(HandOffStartActivatorTest, LocatesTheRootFirstWhenEmpty) {
  testing::InstallSandbox sandbox;
  sandbox.InstallActivator();
  auto env = sandbox.NewEnv();
  InstallLocation location;
  StartActivator(*env, location, "F7");
  EXPECT_EQ(location.install_root, sandbox.root());
  ASSERT_EQ(env->process_starts().size(), 1u);
  EXPECT_EQ(env->process_starts()[0].argument, "F7");

  // With no key the start ends at the lookup: its message is the only one, and the activator is
  // not reported as well.
  sandbox.WriteStore("");
  auto lost = sandbox.NewEnv();
  InstallLocation empty;
  StartActivator(*lost, empty, "F7");
  EXPECT_THAT(lost->messages(), ElementsAre(kNotInRegistry));
  EXPECT_THAT(lost->process_starts(), IsEmpty());
}

TEST(HandOffStartActivatorTest, FailedStartRaises) {
  testing::InstallSandbox sandbox;
  sandbox.InstallActivator();
  auto env = sandbox.NewEnv();
  env->FailOn(Operation::kStartProcess, platform::kFileNotFound);
  InstallLocation location = sandbox.Location();
  try {
    StartActivator(*env, location, "F6");
    // Without this line the test would pass when nothing is thrown.
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), platform::kFileNotFound);
    EXPECT_EQ(error.description(), "File not found");
  }
  // The error travels to the caller alone; no message is shown on the way.
  EXPECT_THAT(env->messages(), IsEmpty());
}

TEST(HandOffStartActivatorTest, ProgramUnderBlanksReceivesExactlyOneArgument) {
  testing::InstallSandbox sandbox;  // the root's name has a blank in it
  sandbox.InstallArgumentEcho();
  const std::string out = sandbox.temp().Sub("Morvane Suite/bin/received.txt");
  auto env = sandbox.NewEnv();
  // Makes the environment really launch the program, since only the receiver can show how the
  // command line was split.
  env->set_run_processes(true);
  InstallLocation location = sandbox.Location();
  StartActivator(*env, location, "F6");
  EXPECT_THAT(env->messages(), IsEmpty());
  // The expected text is the argument count followed by the argument in brackets. A split at the
  // blank in the path would change it. The file is waited for because another process writes it.
  EXPECT_EQ(testing::WaitForWholeFile(out), "1\n[F6]\n");
}

}  // namespace
}  // namespace quarvik::hand_off

// SPDX-License-Identifier: MIT
// The write sequence: the work file only ever holds a complete document, and
// the activator starts only after it is in place.
#include "hand_off/write_sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "hand_off/command_document.h"
#include "support/install_sandbox.h"
#include "hand_off/xml_check.h"
#include "platform/error.h"
#include "platform/test_env.h"

namespace quarvik::hand_off {
namespace {

using platform::Operation;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A complete document that the fault tests place in the work file beforehand. Its form page is 1
// and not 198, so a leftover can be told from a newly written document.
constexpr char kPrevious[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n"
    " <Form FormPage=\"1\"/>\r\n</Kalvex>\r\n";

// The section document of a straight line, as a writer would build it.
void WriteSection(DocumentWriter& writer) {
  // Only the lines inside the root element are written here. The XML declaration and the Kalvex
  // tags of the expected document come from the write sequence itself.
  writer.WriteLine(EmptyElement("DB", {{"DB", "SectionDB"}}));
  writer.WriteLine(StatementElement(
      "Delete from sec where scom=\"C\" and sjob=\"J\" and sect=\"S\""));
  writer.WriteLine(EmptyElement("com", {{"com", "C"}}));
  writer.WriteLine(EmptyElement("job", {{"com", "C"}, {"job", "J"}}));
  writer.WriteLine(EmptyElement("Form", {{"FormPage", "198"},
                                         {"FormRelation", "1317"},
                                         {"FormWhere", "scom='C'"}}));
}

// Compared byte for byte, so line ends and the one-blank indent count, as does the CRLF after the
// closing tag. Double quotes stay plain in the SQL text, and so do apostrophes inside a
// double-quoted attribute.
constexpr char kSectionDocument[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
    "<Kalvex>\r\n"
    " <DB DB=\"SectionDB\"/>\r\n"
    " <SQL>Delete from sec where scom=\"C\" and sjob=\"J\" and "
    "sect=\"S\"</SQL>\r\n"
    " <com com=\"C\"/>\r\n"
    " <job com=\"C\" job=\"J\"/>\r\n"
    " <Form FormPage=\"198\" FormRelation=\"1317\" FormWhere=\"scom='C'\"/>\r\n"
    "</Kalvex>\r\n";

// Records, at each process start, what the work file and its folder held.
class SnapshotEnv : public platform::TestEnv {
 public:
  // The sandbox is kept by reference and must outlive the environment. In the test below it is a
  // fixture member, which outlives the test body's locals.
  SnapshotEnv(std::string store, const testing::InstallSandbox& sandbox)
      : TestEnv({}, std::move(store)), sandbox_(sandbox) {}

  // The snapshot is taken before the call is passed on, so it shows what a started program would
  // find at that moment. Looking after the hand-off could not tell whether the document was in
  // place before the start or came later.
  void StartProcess(std::string_view program,
                    std::string_view argument) override {
    documents.push_back(testing::TempDir::ReadFile(sandbox_.NativeWorkFile()));
    folders.push_back(sandbox_.WorkFolderEntries());
    TestEnv::StartProcess(program, argument);
  }

  // One entry for each call of StartProcess, in call order and with matching indexes in both
  // vectors.
  std::vector<std::string> documents;
  std::vector<std::vector<std::string>> folders;

 private:
  const testing::InstallSandbox& sandbox_;
};

// An activator is installed for each test so that a hand-off can reach the process start. The test
// that needs it absent removes it again before it creates its environment.
class HandOffWriteSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { sandbox_.InstallActivator(); }
  std::string WorkFile() const {
    return testing::TempDir::ReadFile(sandbox_.NativeWorkFile());
  }
  testing::InstallSandbox sandbox_;
};

// Covers the order of the whole sequence: at the moment of the start the document is complete and
// the folder holds the work file alone, so the temporary file has already been renamed.
TEST_F(HandOffWriteSequenceTest, StartsOnlyOnceTheDocumentIsComplete) {
  SnapshotEnv env(sandbox_.WriteStoreWithPath(sandbox_.root()), sandbox_);
  InstallLocation location = sandbox_.Location();
  WriteAndStartActivator(env, location, kSectionArgument, WriteSection);
  EXPECT_THAT(env.messages(), IsEmpty());
  ASSERT_EQ(env.process_starts().size(), 1u);
  EXPECT_EQ(env.process_starts()[0].program, sandbox_.activator());
  EXPECT_EQ(env.process_starts()[0].argument, "F6");
  // An assertion and not an expectation, since the lines below index the first element and must
  // not run on an empty vector.
  ASSERT_EQ(env.documents.size(), 1u);
  EXPECT_EQ(env.documents[0], kSectionDocument);
  EXPECT_THAT(env.folders[0], ElementsAre("Quarvik2005.shl"));
  EXPECT_TRUE(testing::IsKalvexDocument(env.documents[0]));
}

// The second document is shorter than the first. Writing over the old bytes in place would leave a
// tail of the first after the closing tag, which the exact comparison would catch.
TEST_F(HandOffWriteSequenceTest, SecondHandOffReplacesTheFirst) {
  auto env = sandbox_.NewEnv();
  InstallLocation location = sandbox_.Location();
  WriteAndStartActivator(*env, location, kSectionArgument, WriteSection);
  WriteAndStartActivator(
      *env, location, kSelectionArgument, [](DocumentWriter& writer) {
        writer.WriteLine(EmptyElement("DB", {{"DB", "SelectionDB"}}));
        writer.WriteLine(EmptyElement("Form", {{"FormPage", "198"}}));
      });
  const std::string second =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n"
      " <DB DB=\"SelectionDB\"/>\r\n <Form FormPage=\"198\"/>\r\n"
      "</Kalvex>\r\n";
  EXPECT_EQ(WorkFile(), second);
  EXPECT_TRUE(testing::IsKalvexDocument(second));
  ASSERT_EQ(env->process_starts().size(), 2u);
  EXPECT_EQ(env->process_starts()[0].argument, "F6");
  EXPECT_EQ(env->process_starts()[1].argument, "F7");
  EXPECT_THAT(sandbox_.WorkFolderEntries(), ElementsAre("Quarvik2005.shl"));
}

// The fault is arranged once the sandbox, the previous document and the environment exist, just
// before the hand-off. The set_up function returns the expected error number, so each fault and
// its outcome stand together.
struct FaultCase {
  const char* label;
  // Prepares the sandbox and the env; returns the error number expected.
  std::function<int32_t(testing::InstallSandbox&, platform::TestEnv&)> set_up;
  // The payload; by default WriteSection.
  std::function<void(DocumentWriter&)> payload = WriteSection;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class HandOffWriteSequenceFaultTest
    : public ::testing::TestWithParam<FaultCase> {};

// Whatever step fails, the outcome must be the same: the error reaches the caller, no process
// starts, the earlier document is intact and no temporary file is left beside it.
TEST_P(HandOffWriteSequenceFaultTest, PreviousDocumentStaysAndNothingStarts) {
  const FaultCase& c = GetParam();
  testing::InstallSandbox sandbox;
  sandbox.InstallActivator();
  sandbox.temp().WriteFile("Morvane Suite/Work/Quarvik2005.shl", kPrevious);
  auto env = sandbox.NewEnv();
  const int32_t expected = c.set_up(sandbox, *env);
  InstallLocation location = sandbox.Location();
  // Caught by hand because the number and description are checked as well as the type. ADD_FAILURE
  // does not leave the function, so the checks on files and processes run even when no error was
  // raised.
  try {
    WriteAndStartActivator(*env, location, kSectionArgument, c.payload);
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), expected);
    EXPECT_EQ(error.description(), platform::ErrorDescription(error.number()));
  }
  EXPECT_THAT(env->process_starts(), IsEmpty());
  EXPECT_THAT(env->messages(), IsEmpty()) << "the writer shows the message";
  // The folder is absent only where the case itself removed it. Had the sequence created it anew,
  // the first branch would run and fail, because the previous document went with the old folder.
  if (std::filesystem::is_directory(sandbox.NativeWorkFolder())) {
    EXPECT_EQ(testing::TempDir::ReadFile(sandbox.NativeWorkFile()), kPrevious);
    EXPECT_THAT(sandbox.WorkFolderEntries(), ElementsAre("Quarvik2005.shl"));
  } else {
    EXPECT_FALSE(std::filesystem::exists(sandbox.NativeWorkFile()));
  }
}

// The cases follow the sequence step by step: finding the folder, creating the temporary file,
// appending, closing and renaming. The last three fail within the payload, where an exception from
// the caller's own code must clean up just as a file error does.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOffWriteSequenceFaultTest,
    ::testing::Values(
        FaultCase{"MissingWorkFolder",
                  [](testing::InstallSandbox& s, platform::TestEnv&) {
                    std::filesystem::remove_all(s.NativeWorkFolder());
                    return int32_t{platform::kPathNotFound};
                  }},
        FaultCase{"TemporaryFileRefused",
                  [](testing::InstallSandbox&, platform::TestEnv& env) {
                    env.FailOn(Operation::kNewTemporaryFile,
                               platform::kPermissionDenied);
                    return int32_t{platform::kPermissionDenied};
                  }},
        FaultCase{"DiskFullInMidDocument",
                  [](testing::InstallSandbox&, platform::TestEnv& env) {
                    // The count lets earlier appends succeed, so the temporary file already holds
                    // part of a document when the disk fills up.
                    env.FailOn(Operation::kAppend, platform::kDiskFull, 4);
                    return int32_t{platform::kDiskFull};
                  }},
        FaultCase{"DiskFullOnClose",
                  [](testing::InstallSandbox&, platform::TestEnv& env) {
                    // Buffered bytes may reach the disk as late as the close, so a close that
                    // fails must prevent the rename just as a failed append does.
                    env.FailOn(Operation::kCloseFile, platform::kDiskFull);
                    return int32_t{platform::kDiskFull};
                  }},
        FaultCase{"WorkFileCannotBeReplaced",
                  [](testing::InstallSandbox&, platform::TestEnv& env) {
                    // By now the new document is finished and closed. It still has to be
                    // discarded, or the folder check would find a second file.
                    env.FailOn(Operation::kRenameFile,
                               platform::kPathFileAccessError);
                    return int32_t{platform::kPathFileAccessError};
                  }},
        FaultCase{
            "ValueCannotBeText",
            [](testing::InstallSandbox&, platform::TestEnv&) {
              return int32_t{platform::kInvalidUseOfNull};
            },
            [](DocumentWriter& writer) {
              // This line succeeds, so output has begun when ValueToText raises. The raise happens
              // while the argument for the next WriteLine is being built, outside the writer.
              writer.WriteLine(EmptyElement("DB", {{"DB", "SelectionDB"}}));
              platform::RegionalSettings regional;
              writer.WriteLine(EmptyElement(
                  "SelectedItems", {{"bor", platform::ValueToText(
                                                platform::Null{}, regional)}}));
            }},
        FaultCase{
            "ValueXmlCannotCarry",
            [](testing::InstallSandbox&, platform::TestEnv&) {
              return int32_t{platform::kInvalidProcedureCall};
            },
            [](DocumentWriter& writer) {
              writer.WriteLine(EmptyElement("DB", {{"DB", "SelectionDB"}}));
              // XML 1.0 has no way to carry the control character 2, not even as a character
              // reference, so the value must raise an error and cannot be escaped.
              writer.WriteLine(
                  EmptyElement("SelectedItems", {{"bor", "\x02"}}));
            }},
        FaultCase{"WriteAfterAFailedLine",
                  [](testing::InstallSandbox&, platform::TestEnv& env) {
                    // The third append is the payload's first line, after the declaration and the
                    // root tag. The expected number is not the injected one: that error is
                    // swallowed below, and the next WriteLine raises kBadFileName. A document with
                    // a line missing therefore cannot reach the work file.
                    env.FailOn(Operation::kAppend, platform::kDeviceIoError, 3);
                    return int32_t{platform::kBadFileName};
                  },
                  [](DocumentWriter& writer) {
                    try {
                      writer.WriteLine(" <DB DB=\"SectionDB\"/>");
                    } catch (const platform::RuntimeError&) {
                      // A careless writer goes on after a failed line.
                    }
                    writer.WriteLine(" <Form FormPage=\"198\"/>");
                  }}),
    [](const auto& info) { return std::string(info.param.label); });

// EnsureInstallPath accepts the stored path though it names a file and not a folder, so the
// mistake surfaces when the work file is written. The named file must keep its content.
TEST(HandOffWriteSequencePathTest, InstallRootNamingAFileFailsToWrite) {
  testing::InstallSandbox sandbox;
  const std::string file = sandbox.temp().WriteFile("root.txt", "a file");
  sandbox.WriteStoreWithPath(file);
  auto env = sandbox.NewEnv();
  InstallLocation location;
  ASSERT_TRUE(EnsureInstallPath(*env, location));
  EXPECT_THROW(
      WriteAndStartActivator(*env, location, kHotlinkArgument, WriteSection),
      platform::RuntimeError);
  EXPECT_THAT(env->process_starts(), IsEmpty());
  EXPECT_EQ(testing::TempDir::ReadFile(file), "a file");
}

// The same environment and location serve both attempts, which shows that a failed hand-off leaves
// nothing behind in them that would block the next one.
TEST_F(HandOffWriteSequenceTest, NextHandOffSucceedsOnceTheWorkFolderExists) {
  std::filesystem::remove_all(sandbox_.NativeWorkFolder());
  auto env = sandbox_.NewEnv();
  InstallLocation location = sandbox_.Location();
  EXPECT_THROW(
      WriteAndStartActivator(*env, location, kSectionArgument, WriteSection),
      platform::RuntimeError);
  std::filesystem::create_directories(sandbox_.NativeWorkFolder());
  WriteAndStartActivator(*env, location, kSectionArgument, WriteSection);
  EXPECT_EQ(WorkFile(), kSectionDocument);
  EXPECT_EQ(env->process_starts().size(), 1u);
}

// The start comes after the rename and is not a reason to undo it: the error reaches the caller
// while the new document stays in the work file.
TEST_F(HandOffWriteSequenceTest, FailedStartRaisesWithTheDocumentInPlace) {
  auto env = sandbox_.NewEnv();
  env->FailOn(Operation::kStartProcess, platform::kFileNotFound);
  InstallLocation location = sandbox_.Location();
  EXPECT_THROW(
      WriteAndStartActivator(*env, location, kSectionArgument, WriteSection),
      platform::RuntimeError);
  EXPECT_EQ(WorkFile(), kSectionDocument);
}

// Unlike a failed start, a missing activator raises nothing. It is reported through a message
// after the document has been written, and no start is attempted.
TEST_F(HandOffWriteSequenceTest, MissingActivatorShowsItsMessageAfterWriting) {
  std::filesystem::remove(sandbox_.NativeActivator());
  auto env = sandbox_.NewEnv();
  InstallLocation location = sandbox_.Location();
  WriteAndStartActivator(*env, location, kHotlinkArgument, WriteSection);
  EXPECT_EQ(WorkFile(), kSectionDocument);
  EXPECT_THAT(env->messages(), ElementsAre("Could not find program Tondrake: " +
                                           sandbox_.activator()));
  EXPECT_THAT(env->process_starts(), IsEmpty());
}

}  // namespace
}  // namespace quarvik::hand_off

// SPDX-License-Identifier: MIT
// Runs the built sample activator as <root>/bin/Tondrake.Exe on work files
// the tests write, and checks its report, its log and the copies it keeps.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "apps/program_run.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "support/temp_dir.h"

// The receivers started together below are spawned directly, all at once.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using quarvik::testing::TempDir;
using ::testing::HasSubstr;

// These tests run the built receiver as a child process inside a throwaway install root and judge
// it by what it leaves behind: exit status, account on standard error, receiver.log and the files
// under Received. A test normally makes an Installation, puts bytes in Work/Quarvik2005.shl, calls
// Start, then reads the results back through Log and Kept. Request numbers carry on from what
// earlier runs left in the root, so runs sharing one Installation depend on their order, while a
// new Installation begins at 0001. The expected statuses are 0 for an accepted document, 1 for a
// rejected or unkeepable one and 2 for a wrong argument count.
constexpr char kDeclaration[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";

// An install root holding the receiver as bin/Tondrake.Exe and a Work folder.
class Installation {
 public:
  // The root is a folder inside the test's own temporary folder, so that a
  // name reaching above it still lands in a folder the test owns.
  explicit Installation(bool as_link = false) : root_(dir_.path() / "root") {
    // Only bin and Work are made here. Received is left for the receiver to create, and one test
    // relies on its absence to put a plain file in its place.
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "Work");
    // With a link, the executable's real location is the build folder, so the receiver can find
    // this root only from the path it was started by. With a copy, both lead to the same root.
    if (as_link) {
      fs::create_symlink(QUARVIK_RECEIVER_PATH, Program());
    } else {
      fs::copy_file(QUARVIK_RECEIVER_PATH, Program());
    }
  }
  fs::path Root() const { return root_; }
  fs::path Program() const { return root_ / "bin" / "Tondrake.Exe"; }
  // An empty name gives the Received folder itself, which the search for leftover copies uses.
  fs::path Received(const std::string& name) const {
    return root_ / "Received" / name;
  }
  // The path starts with root/ because dir_ is the parent of the install root. The bytes are the
  // complete file, so tests spell out line ends and encoding themselves.
  void WriteWorkFile(const std::string& bytes) const {
    dir_.WriteFile("root/Work/Quarvik2005.shl", bytes);
  }
  std::string Log() const {
    return TempDir::ReadFile(Received("receiver.log").string());
  }
  // Kept files of Received/ (not the log, not the dot files), sorted.
  std::vector<std::string> Kept() const {
    // The iterator throws when Received does not exist, so call this only after a run that created
    // it. Directory order is unspecified, hence the sort; with numbers padded to four digits, name
    // order is also number order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / "Received")) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.' && name != "receiver.log") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  struct Run {
    // Stays -1 until a run fills it in, so an unfilled Run cannot pass for exit status 0.
    int status = -1;
    std::string output;  // its account on standard error
    std::string standard_output;
  };
  // Starts the program with `arguments`, by the path `started_as` (default:
  // its full path) from the folder `from` (default: the installation), and
  // waits for it. Its account is asked for on standard error unless
  // `extra_environment` says otherwise.
  Run Start(const std::vector<std::string>& arguments,
            const std::string& started_as = {},
            const std::map<std::string, std::string>& extra_environment = {},
            const fs::path& from = {}) const {
    // The install root doubles as the home folder, which keeps the run away from the real user's
    // files.
    std::map<std::string, std::string> environment =
        quarvik::testing::CleanEnvironment(root_.string());
    environment["QUARVIK_RECEIVER_VERBOSE"] = "1";
    // Applied last so that a test can override the default: passing QUARVIK_RECEIVER_VERBOSE as an
    // empty text replaces the "1" above. Variables with other names are added beside it.
    for (const auto& [name, value] : extra_environment) {
      environment[name] = value;
    }
    const quarvik::testing::ProgramResult result = quarvik::testing::RunProgram(
        Program().string(), arguments, environment,
        (from.empty() ? root_ : from).string(), started_as);
    // Checked here so that every run made through Start is covered. It is a non-fatal expectation,
    // so the caller still gets the result and can go on with its own checks.
    EXPECT_EQ(result.out, "") << "standard output is never written";
    return {result.exit_status, result.err, result.out};
  }

 private:
  TempDir dir_;
  // Must stay declared after dir_: members are initialised in declaration order, and root_ is
  // computed from dir_.path().
  fs::path root_;
};

// Seven CRLF-ended lines in ISO-8859-1, where \xF8 is one byte. A hex escape takes in every hex
// digit that follows, which works here because r and n are not hex digits; before a letter such as
// d the literal would have to be split. The torn cases below cut this text by position, so
// changing it moves their cuts and line numbers.
std::string SectionDocument() {
  return std::string(kDeclaration) +
         "<Kalvex>\r\n"
         " <DB DB=\"SectionDB\"/>\r\n"
         " <SQL>Delete from sec where scom=\"N\xF8rre &amp; S\xF8n\" and "
         "sjob=\"J1\" and sect=\"A\"</SQL>\r\n"
         " <com com=\"N\xF8rre &amp; S\xF8n\"/>\r\n"
         " <Form FormPage=\"198\" FormRelation=\"1317\" "
         "FormWhere=\"scom='N\xF8rre "
         "&amp; S\xF8n' and sjob='J1' and sect='A'\"/>\r\n"
         "</Kalvex>\r\n";
}

TEST(ReceiverTest, ValidDocumentIsKeptAndReported) {
  Installation install;
  const std::string document = SectionDocument();
  install.WriteWorkFile(document);

  const Installation::Run run = install.Start({"F6"});

  EXPECT_EQ(run.status, 0);
  // Texts come out in UTF-8, entity references resolved.
  EXPECT_EQ(run.output,
            "request 0001: Tondrake.Exe F6 (section from line)\n"
            "  kept as 0001-F6.xml: 7 lines, " +
                std::to_string(document.size()) +
                " bytes\n"
                "  DB DB=\"SectionDB\"\n"
                "  SQL: Delete from sec where scom=\"N\u00f8rre & S\u00f8n\" "
                "and sjob=\"J1\" and sect=\"A\"\n"
                "  com com=\"N\u00f8rre & S\u00f8n\"\n"
                "  Morvane opens form page 198, relation 1317, database "
                "SectionDB\n"
                "  where scom='N\u00f8rre & S\u00f8n' and sjob='J1' and "
                "sect='A'\n"
                "  accepted\n\n");
  // The log must get the same text as standard error, while the kept file stays byte for byte the
  // input, still in ISO-8859-1.
  EXPECT_EQ(install.Log(), run.output);
  EXPECT_EQ(TempDir::ReadFile(install.Received("0001-F6.xml").string()),
            document);
}

// The document has 1 DB, 30 SelectedItems and 1 Form, 32 elements in all. Twelve are listed, the
// DB and B0 to B10, which leaves the 20 of the "more" line. The Form is among those 20, yet its
// page, relation and condition are still told.
TEST(ReceiverTest, LongDocumentListsTheFirstElementsAndCountsTheRest) {
  Installation install;
  std::string document =
      std::string(kDeclaration) + "<Kalvex>\r\n <DB DB=\"SelectionDB\"/>\r\n";
  for (int i = 0; i < 30; ++i) {
    document += " <SelectedItems SelectionId=\"900\" bor=\"B" +
                std::to_string(i) + "\"/>\r\n";
  }
  document +=
      " <Form FormPage=\"198\" FormRelation=\"1315\" "
      "FormWhere=\"selection='900'\"/>\r\n</Kalvex>\r\n";
  install.WriteWorkFile(document);

  const Installation::Run run = install.Start({"F7"});

  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.output, HasSubstr("  SelectedItems SelectionId=\"900\" "
                                    "bor=\"B10\"\n"));
  // The closing quote is part of the pattern, so it matches only the complete value B11, the first
  // one past the limit.
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("bor=\"B11\"")));
  EXPECT_THAT(run.output,
              HasSubstr("  ... 20 more; in all: DB 1 SelectedItems 30 Form 1\n"
                        "  Morvane opens form page 198, relation 1315, "
                        "database SelectionDB\n  where selection='900'\n"
                        "  accepted\n"));
}

// Without a DB element the document is still accepted. The line end right after "relation 130"
// shows that the database part is left out rather than printed empty.
TEST(ReceiverTest, HotlinkDocumentWithoutDatabase) {
  Installation install;
  install.WriteWorkFile(std::string(kDeclaration) +
                        "<Kalvex>\r\n <Form FormPage=\"12\" "
                        "FormRelation=\"130\" FormWhere=\"BOR='B-101'\"/>\r\n"
                        "</Kalvex>\r\n");
  const Installation::Run run = install.Start({"Kalvex"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.output,
              HasSubstr("request 0001: Tondrake.Exe Kalvex (hotlink)\n"));
  EXPECT_THAT(run.output, HasSubstr("  Morvane opens form page 12, relation "
                                    "130\n  where BOR='B-101'\n  accepted\n"));
}

// One damaged work file and the verdict it must get. The label also becomes the test's name, so it
// has to be unique and made of letters and digits only.
struct FaultyCase {
  const char* label;
  std::string bytes;
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, which then
// show the label instead of a dump of the document.
void PrintTo(const FaultyCase& faulty, std::ostream* out) {
  *out << faulty.label;
}

class ReceiverRejectsTest : public ::testing::TestWithParam<FaultyCase> {};

TEST_P(ReceiverRejectsTest, KeepsTheBytesAndFails) {
  Installation install;
  install.WriteWorkFile(GetParam().bytes);

  const Installation::Run run = install.Start({"F7"});

  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output,
              HasSubstr(std::string("  rejected: ") + GetParam().reason));
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("accepted")));
  EXPECT_EQ(install.Kept(), std::vector<std::string>{"0001-F7.rejected.xml"});
  EXPECT_EQ(
      TempDir::ReadFile(install.Received("0001-F7.rejected.xml").string()),
      GetParam().bytes);
  EXPECT_EQ(install.Log(), run.output);
}

const std::string kComplete = SectionDocument();

INSTANTIATE_TEST_SUITE_P(
    Torn, ReceiverRejectsTest,
    ::testing::Values(
        FaultyCase{"CutInsideAStatement", kComplete.substr(0, 100),
                   "not well-formed XML: line 4: Premature end of data in tag "
                   "SQL line 4"},
        FaultyCase{"CutBeforeTheRootClosingTag",
                   kComplete.substr(0, kComplete.find("</Kalvex>")),
                   "not well-formed XML: line 7: Premature end of data in tag "
                   "Kalvex line 2"},
        FaultyCase{"Empty", "",
                   "not well-formed XML: line 1: Document is empty"},
        FaultyCase{"NotXml", "Quarvik\r\n", "not well-formed XML: line 1:"},
        FaultyCase{"OtherRoot",
                   std::string(kDeclaration) +
                       "<Pellaro>\r\n <Form/>\r\n</Pellaro>\r\n",
                   "the root element is <Pellaro>, not <Kalvex>"},
        FaultyCase{"NoForm",
                   std::string(kDeclaration) +
                       "<Kalvex>\r\n <DB DB=\"SectionDB\"/>\r\n</Kalvex>\r\n",
                   "no Form element: nothing to open"}),
    [](const auto& info) { return std::string(info.param.label); });

// The failed request uses up 0001 although it has no document to keep, so the next one is 0002 and
// Kept shows only that file.
TEST(ReceiverTest, MissingWorkFileIsRejectedAndUsesItsNumber) {
  Installation install;
  const Installation::Run missing = install.Start({"F6"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.output, HasSubstr("request 0001: Tondrake.Exe F6"));
  EXPECT_THAT(missing.output, HasSubstr("  rejected: no work file at "));

  install.WriteWorkFile(SectionDocument());
  EXPECT_EQ(install.Start({"F6"}).status, 0);
  EXPECT_EQ(install.Kept(), std::vector<std::string>{"0002-F6.xml"});
}

TEST(ReceiverTest, NumbersFollowOnAndNeverOverwrite) {
  Installation install;
  install.WriteWorkFile(SectionDocument());
  ASSERT_EQ(install.Start({"F6"}).status, 0);
  ASSERT_EQ(install.Start({"F7"}).status, 0);
  // A file of a later number left in the folder: numbering goes on after it.
  const std::string placed = "not ours";
  {
    // Jumps the highest number from 2 to 7. The next request must become 0008, not fill the gap at
    // 0003.
    std::ofstream out(install.Received("0007-Kalvex.xml"), std::ios::binary);
    out << placed;
  }
  const Installation::Run run = install.Start({"Kalvex"});
  EXPECT_THAT(run.output, HasSubstr("request 0008: "));
  EXPECT_EQ(install.Kept(),
            (std::vector<std::string>{"0001-F6.xml", "0002-F7.xml",
                                      "0007-Kalvex.xml", "0008-Kalvex.xml"}));
  EXPECT_EQ(TempDir::ReadFile(install.Received("0007-Kalvex.xml").string()),
            placed);
  // The log holds the three reports in order.
  const std::string log = install.Log();
  EXPECT_LT(log.find("request 0001: "), log.find("request 0002: "));
  EXPECT_LT(log.find("request 0002: "), log.find("request 0008: "));
}

// Eight processes compete for numbers in one folder. They are spawned without waiting in between,
// which Start cannot do because it waits for each run to end.
TEST(ReceiverTest, ReceiversStartedTogetherGetDistinctNumbers) {
  Installation install;
  install.WriteWorkFile(SectionDocument());
  constexpr int kCount = 8;
  std::vector<pid_t> pids;
  const std::string program = install.Program().string();
  for (int i = 0; i < kCount; ++i) {
    std::string argument = i % 2 ? "F6" : "F7";
    // argv needs writable, null-terminated character arrays, so each turn makes its own strings,
    // which stay alive until posix_spawn has returned.
    std::string started = program;
    char* argv[] = {started.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; standard error and the environment are inherited from
    // the test process.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ),
        0);
    posix_spawn_file_actions_destroy(&actions);
    pids.push_back(pid);
  }
  // Every child must have ended before the folder is read, or a late one's file could be missing
  // from the list.
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> kept = install.Kept();
  ASSERT_EQ(kept.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    // Pads to four digits: for i = 0, "1" gets three zeros in front and the expected prefix is
    // "0001-". As Kept is sorted, this demands 0001 to 0008 with no gap or repeat.
    std::string number = std::to_string(i + 1);
    number.insert(0, 4 - number.size(), '0');
    // Only the number and dash are compared, because which process gets which number, and so
    // whether F6 or F7 follows, depends on scheduling.
    EXPECT_EQ(kept[i].substr(0, 5), number + "-") << kept[i];
  }
}

// Whoever watches the folder (a user, the tests) sees a kept file only
// whole and only under its verdict's name: a large work file is never seen
// half copied, a refused one never under the accepted name, and nothing of
// the copying is left behind.
class ReceiverKeepsWholeTest : public ::testing::TestWithParam<bool> {};

TEST_P(ReceiverKeepsWholeTest, AKeptFileAppearsOnlyWholeUnderItsVerdict) {
  const bool refused = GetParam();
  Installation install;
  std::string document = SectionDocument();
  const std::string line = " <com com=\"padding\"/>\r\n";
  const std::string end = "</Kalvex>\r\n";
  // Takes off the root's closing tag so that padding can go inside the root. The text then grows
  // to at least 32 MiB, which gives the watcher time to catch a copy in progress.
  document.resize(document.size() - end.size());
  while (document.size() < (std::size_t{32} << 20)) document += line;
  if (!refused) document += end;  // without it, not well-formed
  install.WriteWorkFile(document);
  const fs::path accepted = install.Received("0001-F6.xml");
  const fs::path copy =
      refused ? install.Received("0001-F6.rejected.xml") : accepted;
  // The only variable both threads touch while the watcher runs, hence atomic. The two results
  // below are plain because the main thread reads them only after join.
  std::atomic<bool> done = false;
  std::vector<std::uintmax_t> sizes_seen;
  bool accepted_name_seen = false;
  std::thread watcher([&] {
    while (!done) {
      // The overload with an error code is needed because the file is absent for much of the run;
      // the other one would throw inside the thread and end the test program.
      std::error_code error;
      const std::uintmax_t size = fs::file_size(copy, error);
      if (!error) sizes_seen.push_back(size);
      if (refused && fs::exists(accepted, error)) accepted_name_seen = true;
    }
  });
  const Installation::Run run = install.Start({"F6"});
  // Must come before join, since the watcher loops until it sees this.
  done = true;
  watcher.join();
  EXPECT_EQ(run.status, refused ? 1 : 0) << run.output;
  for (const std::uintmax_t size : sizes_seen) {
    ASSERT_EQ(size, document.size()) << "a kept file was seen half copied";
  }
  EXPECT_FALSE(accepted_name_seen);
  EXPECT_EQ(TempDir::ReadFile(copy.string()), document);
  EXPECT_EQ(install.Kept(), std::vector<std::string>{copy.filename()});
  // Kept leaves out dot files, so leftovers of the copying need their own search. rfind with
  // position 0 can match only at the start of the name.
  for (const auto& entry : fs::directory_iterator(install.Received(""))) {
    EXPECT_EQ(entry.path().filename().string().rfind(".copy", 0),
              std::string::npos)
        << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Verdicts, ReceiverKeepsWholeTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Refused" : "Accepted";
                         });

// A request that cannot be kept is said on standard error also when the
// account is not asked for: no log line may ever tell of it.
TEST(ReceiverTest, ARequestThatCannotBeKeptIsToldWithoutTheAccount) {
  // A plain file named Received will stand where the folder belongs, so the receiver can store
  // neither the document nor a log.
  Installation install;
  install.WriteWorkFile(SectionDocument());
  { std::ofstream in_the_way(install.Root() / "Received"); }
  const Installation::Run run =
      install.Start({"F6"}, {}, {{"QUARVIK_RECEIVER_VERBOSE", ""}});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("Tondrake.Exe: cannot keep the request: "));
}

TEST(ReceiverTest, ArgumentCannotNameAPathOutsideTheFolder) {
  Installation install;
  install.WriteWorkFile(SectionDocument());
  const Installation::Run run = install.Start({"../../x/y"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.output, HasSubstr("(not a word Morvane knows)"));
  // Each dot and slash becomes an underscore: the six characters of "../../" give six, then x, one
  // more for the slash, and y. The request is still accepted, since an unknown word alone is no
  // reason to refuse.
  EXPECT_EQ(install.Kept(), std::vector<std::string>{"0001-______x_y.xml"});
  // From Received, "../../x" would lead to the parent of the install root, which is still inside
  // the test's temporary folder.
  EXPECT_FALSE(fs::exists(install.Root().parent_path() / "x"));
}

TEST(ReceiverTest, NotExactlyOneArgumentIsBadUsage) {
  Installation install;
  install.WriteWorkFile(SectionDocument());
  const Installation::Run none = install.Start({});
  EXPECT_EQ(none.status, 2);
  EXPECT_THAT(none.output, HasSubstr("Tondrake.Exe with 0 arguments\n"));
  EXPECT_THAT(none.output,
              HasSubstr("  rejected: expected exactly one argument"));
  const Installation::Run two = install.Start({"F6", "F7"});
  EXPECT_EQ(two.status, 2);
  EXPECT_THAT(two.output, HasSubstr("Tondrake.Exe with 2 arguments\n"));
}

TEST(ReceiverTest, WithoutATerminalOrBeingAskedItWritesTheLogOnly) {
  // Standard error is a file here, not a terminal.
  const std::vector<std::map<std::string, std::string>> environments = {
      {{"QUARVIK_RECEIVER_QUIET", "1"}},
      {{"QUARVIK_RECEIVER_VERBOSE", ""}},
      {{"QUARVIK_RECEIVER_VERBOSE", "1"}, {"QUARVIK_RECEIVER_QUIET", "1"}},
  };
  // Start sets VERBOSE to "1" first, so in the first case QUIET has to win over it, as it does in
  // the third where both are given. In the second an empty VERBOSE counts as not asked. A new
  // Installation each time keeps the number at 0001.
  for (const auto& environment : environments) {
    Installation install;
    install.WriteWorkFile(SectionDocument());
    const Installation::Run run = install.Start({"F6"}, {}, environment);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_THAT(install.Log(), HasSubstr("request 0001: Tondrake.Exe F6"));
  }
}

TEST(ReceiverTest, LinkedProgramFindsItsOwnInstallation) {
  Installation install(/*as_link=*/true);
  install.WriteWorkFile(SectionDocument());
  // Started by its path inside the installation, the way the host starts it,
  // and by a relative path from the bin folder.
  EXPECT_EQ(install.Start({"F6"}).status, 0);
  // The relative path makes sense only from bin, so that is the working folder. Getting 0002 in
  // the same Received shows that both ways of starting led to this root and not to the link's
  // target.
  const Installation::Run relative =
      install.Start({"F6"}, "./Tondrake.Exe", {}, install.Root() / "bin");
  EXPECT_EQ(relative.status, 0);
  EXPECT_EQ(install.Kept(),
            (std::vector<std::string>{"0001-F6.xml", "0002-F6.xml"}));
}

}  // namespace

// SPDX-License-Identifier: MIT
// The manual page names every command and every option that --help shows,
// the global ones and each command's own, so neither can drift from the
// other.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "support/temp_dir.h"

namespace quarvik::testing {
namespace {

std::string Help(const std::vector<std::string>& args) {
  TempDir dir;
  const ProgramResult run =
      RunProgram(QUARVIK2005_PATH, args, CleanEnvironment(dir.path().string()),
                 dir.path().string());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return run.out;
}

// The lines of `help` under the heading `section` ("Options:"), up to the
// next blank line.
std::vector<std::string> Section(const std::string& help,
                                 const std::string& section) {
  std::vector<std::string> lines;
  std::istringstream in(help);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == section) {
      inside = true;
    } else if (inside && line.empty()) {
      inside = false;
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The long option names ("--map") a help text lists.
std::set<std::string> Options(const std::string& help) {
  std::set<std::string> names;
  const std::regex option("--[a-z][a-z-]*");
  for (const std::string& line : Section(help, "Options:")) {
    const std::string head = line.substr(0, line.find("  ", 2));
    for (std::sregex_iterator it(head.begin(), head.end(), option), end;
         it != end; ++it) {
      names.insert(it->str());
    }
  }
  return names;
}

// The man page as a reader sees its words: escapes of the minus sign and
// the font changes taken out.
std::string ManPageWords() {
  std::string text = TempDir::ReadFile(QUARVIK_MAN_PAGE);
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  return text;
}

// Whether a line of the man page that opens an entry (".B ...") names
// `command` as a word.
bool HasEntry(const std::string& man, const std::string& command) {
  const std::regex word("(^|[ ,])" + command + "($|[ ,])");
  std::istringstream in(man);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".B ") && std::regex_search(line.substr(3), word)) {
      return true;
    }
  }
  return false;
}

TEST(ManPageTest, NamesEveryCommandAndOptionOfHelp) {
  const std::string man = ManPageWords();
  const std::string help = Help({"--help"});
  std::set<std::string> commands;
  for (const std::string& line : Section(help, "Subcommands:")) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    commands.insert(name);
  }
  ASSERT_GE(commands.size(), 9u) << help;
  for (const std::string& option : Options(help)) {
    EXPECT_NE(man.find(option), std::string::npos)
        << "the man page lacks the global option " << option;
  }
  for (const std::string& command : commands) {
    EXPECT_TRUE(HasEntry(man, command))
        << "the man page has no entry for the command " << command;
    for (const std::string& option : Options(Help({command, "--help"}))) {
      if (option == "--help") continue;
      EXPECT_NE(man.find(option), std::string::npos)
          << "the man page lacks " << command << " " << option;
    }
  }
}

}  // namespace
}  // namespace quarvik::testing

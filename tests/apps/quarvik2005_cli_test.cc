// SPDX-License-Identifier: MIT
// quarvik2005 as scripts run it: register, items, unregister, the outcome
// of an action in words and JSON, the default store, and bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/text.h"
#include "program_run.h"
#include "support/install_sandbox.h"
#include "support/picture_decoder.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::testing {
namespace {

// Runs the quarvik2005 program as a child process and checks its exit status, both output streams
// and the files it leaves. The fixture gives each test a temporary folder with a home, a small map
// and a path for the registry store; a test writes the store it needs, calls Run, and compares
// text or parsed JSON. Where an action hands off to the activator, a small script stands in for it
// and writes its argument to a file that the test waits for. Run remembers any hand-off, so that
// TearDown can wait before the folder goes. The expected statuses are 0 for success, 1 for a
// failing component, 2 for bad input and 3 for an action that hands nothing off.
const std::vector<std::string> kItemIds = {
    "Quarvik2005ArcGIS.clsExtSelectByLine",
    "Quarvik2005ArcGIS.clsExtInsertSelection",
    "Quarvik2005ArcGIS.clsExtMorvaneHotlink",
};

// One map without layers: enough for commands that must open a map but do not depend on its
// content. The tests that expect a hand-off use QUARVIK_SAMPLE_MAP instead.
constexpr std::string_view kTinyMap =
    R"({"maps": [{"name": "Layers", "extent": [0, 0, 10, 10], "layers": []}]})";

// A store as a user has it before registering: the install root only.
std::string StoreWithRoot(const std::string& root) {
  // Backslashes are doubled inside a quoted registry value, so C:\Morvane is stored as
  // C:\\Morvane. A root with forward slashes passes through unchanged.
  std::string escaped;
  for (char c : root) {
    escaped += c;
    if (c == '\\') escaped += '\\';
  }
  return "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
         "\"Path\"=\"" +
         escaped + "\"\r\n\r\n";
}

// The store's text, whatever its encoding.
std::string StoreText(const std::string& bytes) {
  // The bytes FF FE are the UTF-16LE byte-order mark. They are cut off before conversion, so the
  // result begins with the header text; anything else is returned as it is.
  if (bytes.starts_with("\xFF\xFE")) {
    return platform::Utf16LeToUtf8(bytes.substr(2));
  }
  return bytes;
}

// Counts line ends, not lines: "a\nb" gives 1. A count of 1 therefore also shows that the one
// message was ended with a newline, though text after it would not raise the count.
size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class Quarvik2005Test : public ::testing::Test {
 protected:
  // store_ is only a path here. Tests that need a store write it themselves, and others rely on
  // the file not existing yet.
  void SetUp() override {
    std::filesystem::create_directories(temp_.path() / "home");
    store_ = temp_.Sub("store.reg");
    map_ = temp_.WriteFile("map.json", kTinyMap);
  }

  // The program with a clean environment: no store or locale variables, a
  // home folder of the test's own.
  ProgramResult Run(const std::vector<std::string>& args,
                    std::map<std::string, std::string> environment = {}) {
    // emplace leaves an existing key alone, so a HOME or PATH given by the test wins over these
    // defaults.
    environment.emplace("HOME", temp_.Sub("home"));
    environment.emplace("PATH", "/usr/bin:/bin");
    ProgramResult result =
        RunProgram(QUARVIK2005_PATH, args, environment, temp_.path().string());
    // The flag stays set once any run has handed off, even if later runs in the same test do not.
    // Both output forms are searched, because a test may use words or --json.
    handed_off_ = handed_off_ ||
                  result.out.find("handed off: ") != std::string::npos ||
                  result.out.find("\"handedOff\":true") != std::string::npos;
    return result;
  }

  // The activator started last runs detached: the test ends once it has
  // written, never while it writes into the folder being removed.
  void TearDown() override {
    // Without a hand-off no activator writes the file, so waiting for it would be pointless; the
    // flag prevents that.
    if (handed_off_) WaitForWholeFile(sandbox_.root() + "/got");
  }

  // The last argument turns parse exceptions off: malformed output gives a discarded value, which
  // callers can test with is_discarded and report along with the raw text.
  nlohmann::json Json(const ProgramResult& result) {
    EXPECT_EQ(LineCount(result.out), 1u) << result.out;
    return nlohmann::json::parse(result.out, nullptr, false);
  }

  // The Morvane installation, its activator noting the argument it got.
  std::string MakeInstallRoot() {
    // The script writes to got.tmp and then renames it. A rename within one folder is atomic, so
    // whoever waits for got finds either no file or the full argument. printf '%s' adds no
    // newline, which lets tests compare the text exactly.
    sandbox_.InstallActivator(
        "printf '%s' \"$1\" > \"$(dirname \"$0\")/../got.tmp\"\n"
        "mv \"$(dirname \"$0\")/../got.tmp\" \"$(dirname \"$0\")/../got\"\n");
    return sandbox_.root();
  }

  // What the activator received (waits for the detached process).
  std::string Received(const std::string& root) {
    // A got file left by an earlier run would satisfy this at once, so tests that expect a second
    // hand-off remove the file first.
    return WaitForWholeFile(root + "/got");
  }

  // The store file under test is the test's own (store.reg): its bytes and
  // encodings are what these tests check.
  InstallSandbox sandbox_;
  // A reference into sandbox_, which must stay declared above it: members are initialised in
  // declaration order.
  TempDir& temp_ = sandbox_.temp();
  bool handed_off_ = false;
  std::string store_;
  std::string map_;
};

TEST_F(Quarvik2005Test, RegisterItemsUnregisterLeavesTheStoreAsItWas) {
  temp_.WriteFile("store.reg", StoreWithRoot("C:\\Morvane"));
  // Kept as raw bytes, not decoded text, so that the last check also catches a changed encoding or
  // line end.
  const std::string before = TempDir::ReadFile(store_);

  ProgramResult reg = Run({"--registry", store_, "register"});
  ASSERT_EQ(reg.exit_status, 0) << reg.err;
  EXPECT_NE(reg.out.find("registered: "), std::string::npos) << reg.out;
  // Read through StoreText because registering may write the store in another encoding than the
  // one the test used.
  EXPECT_NE(StoreText(TempDir::ReadFile(store_))
                .find("[HKEY_CLASSES_ROOT\\Quarvik2005ArcGIS.clsMorvaneExt]"),
            std::string::npos);

  ProgramResult items =
      Run({"--registry", store_, "--map", map_, "--json", "items"});
  ASSERT_EQ(items.exit_status, 0) << items.err;
  const nlohmann::json object = Json(items);
  ASSERT_FALSE(object.is_discarded()) << items.out;
  // Toolbar and menu must offer the same items in the same order, so both are compared with
  // kItemIds.
  for (const char* bar : {"toolbar", "menu"}) {
    std::vector<std::string> ids;
    for (const auto& item : object[bar]["items"]) {
      ids.push_back(item["id"]);
      EXPECT_TRUE(item["caption"].is_string()) << item;
      EXPECT_EQ(item["enabled"], true) << item;
    }
    EXPECT_EQ(ids, kItemIds) << bar;
  }
  EXPECT_EQ(object["toolbar"]["caption"], "Quarvik2005 Extension Toolbar");
  EXPECT_EQ(object["menu"]["caption"], "Quarvik2005");
  EXPECT_EQ(object["menu"]["name"], "Quarvik2005 Extension Menubar");
  EXPECT_EQ(object["toolbar"]["items"][0]["caption"],
            "Select Borings/Water Works from line");

  ProgramResult unreg = Run({"--registry", store_, "unregister"});
  ASSERT_EQ(unreg.exit_status, 0) << unreg.err;
  // Unregistering has to remove what registering added and still keep the install root that was
  // there before, byte for byte.
  EXPECT_EQ(TempDir::ReadFile(store_), before);
}

// Compares the whole text, so a change in spacing, order or wording fails here. No store file
// exists at this point: the items are listed and enabled without a prior register.
TEST_F(Quarvik2005Test, ItemsInWordsNameEachPosition) {
  ProgramResult items = Run({"--registry", store_, "--map", map_, "items"});
  ASSERT_EQ(items.exit_status, 0) << items.err;
  EXPECT_EQ(items.out,
            "toolbar: Quarvik2005 Extension Toolbar "
            "(Quarvik2005ArcGIS.clsExtToolBar)\n"
            "  0 Quarvik2005ArcGIS.clsExtSelectByLine: Select Borings/Water "
            "Works from line, enabled\n"
            "  1 Quarvik2005ArcGIS.clsExtInsertSelection: Save Borings/Water "
            "Works in selection, enabled\n"
            "  2 Quarvik2005ArcGIS.clsExtMorvaneHotlink: Quarvik2005 Hotlink, "
            "enabled\n"
            "menu: Quarvik2005 (Quarvik2005ArcGIS.clsExtMenuBar)\n"
            "  0 Quarvik2005ArcGIS.clsExtSelectByLine: Select Borings/Water "
            "Works from line, enabled\n"
            "  1 Quarvik2005ArcGIS.clsExtInsertSelection: Save Borings/Water "
            "Works in selection, enabled\n"
            "  2 Quarvik2005ArcGIS.clsExtMorvaneHotlink: Quarvik2005 Hotlink, "
            "enabled\n");
  // items reads the store and writes nothing: a missing store stays missing.
  EXPECT_FALSE(std::filesystem::exists(store_));
}

// A program on the test process's PATH, or "".
std::string FindProgram(const std::string& name) {
  // Splits PATH at the colons and takes the first folder with an executable of that name. For
  // "/usr/bin:/bin" the first colon is at 8, so /usr/bin is tried, start becomes 9, and /bin is
  // tried last because no colon follows.
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // start may equal the length when PATH ends in a colon. substr is still valid there and gives an
  // empty folder, which is skipped.
  while (start <= folders.size()) {
    const size_t colon = folders.find(':', start);
    const std::string folder = folders.substr(
        start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!folder.empty()) {
      const std::filesystem::path candidate =
          std::filesystem::path(folder) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

TEST_F(Quarvik2005Test, ItemsIconsWritesEachItemsPicturesAsFilesToolsOpen) {
  const std::string folder = temp_.Sub("icons/new");  // made when missing
  ProgramResult items = Run({"--registry", store_, "--map", map_, "--json",
                             "items", "--icons", folder});
  ASSERT_EQ(items.exit_status, 0) << items.err;
  const nlohmann::json object = Json(items);
  ASSERT_FALSE(object.is_discarded()) << items.out;
  // Listed in item order, so index i belongs to item i on both bars.
  const std::string bitmaps[] = {"SelectByLine.bmp", "InsertSelection.bmp",
                                 "HotLink.bmp"};
  for (const char* bar : {"toolbar", "menu"}) {
    for (size_t i = 0; i < 3; ++i) {
      const auto& item = object[bar]["items"][i];
      EXPECT_EQ(item["bitmap"], folder + "/" + bitmaps[i]) << item;
      // Only the third item has a cursor. The others must report an explicit JSON null.
      EXPECT_EQ(item["cursor"],
                i == 2 ? nlohmann::json(folder + "/HotLinkCursor.cur")
                       : nlohmann::json(nullptr))
          << item;
    }
  }
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    written.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order, so the names are sorted before comparing. The full
  // list also shows that the two bars share their files: six item entries, four files, nothing
  // extra.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{
                         "HotLink.bmp", "HotLinkCursor.cur",
                         "InsertSelection.bmp", "SelectByLine.bmp"}));

  // The project's own reader always; ImageMagick where it is installed.
  struct Expected {
    const char* file;
    DecodedPicture::Kind kind;
    int32_t size;
    int32_t bits;
    const char* identified;  // format, size, class as identify reports them
  };
  const Expected expected[] = {
      {"SelectByLine.bmp", DecodedPicture::Kind::kBitmap, 16, 24,
       "BMP3 16x16 DirectClass"},
      {"InsertSelection.bmp", DecodedPicture::Kind::kBitmap, 16, 24,
       "BMP3 16x16 DirectClass"},
      {"HotLink.bmp", DecodedPicture::Kind::kBitmap, 16, 8,
       "BMP3 16x16 PseudoClass"},
      {"HotLinkCursor.cur", DecodedPicture::Kind::kCursor, 32, 4,
       "CUR 32x32 DirectClass"},
  };
  // identify is optional. Without it the test says so and still checks each file with
  // DecodePicture.
  const std::string identify = FindProgram("identify");
  if (identify.empty()) std::cerr << "identify is not installed\n";
  for (const Expected& e : expected) {
    const std::string path = folder + "/" + e.file;
    const DecodedPicture picture = DecodePicture(TempDir::ReadFile(path));
    EXPECT_EQ(picture.kind, e.kind) << e.file;
    EXPECT_EQ(picture.width, e.size) << e.file;
    EXPECT_EQ(picture.height, e.size) << e.file;
    EXPECT_EQ(picture.bits_per_pixel, e.bits) << e.file;
    if (identify.empty()) continue;
    // Runs with the clean environment, so the C locale and an empty-handed home folder keep
    // personal settings out of the result.
    ProgramResult seen =
        RunProgram(identify, {"-format", "%m %wx%h %r", path},
                   CleanEnvironment(temp_.Sub("home")), temp_.path().string());
    EXPECT_EQ(seen.exit_status, 0) << seen.err;
    // Only the start is compared, since identify may print a colour space after the class.
    EXPECT_TRUE(seen.out.starts_with(e.identified))
        << e.file << ": " << seen.out;
  }

  // In words: each item with its files.
  ProgramResult words =
      Run({"--registry", store_, "--map", map_, "items", "--icons", folder});
  ASSERT_EQ(words.exit_status, 0) << words.err;
  EXPECT_NE(words.out.find("  2 Quarvik2005ArcGIS.clsExtMorvaneHotlink: "
                           "Quarvik2005 Hotlink, enabled\n"
                           "    bitmap: " +
                           folder + "/HotLink.bmp\n    cursor: " + folder +
                           "/HotLinkCursor.cur\n"),
            std::string::npos)
      << words.out;
}

TEST_F(Quarvik2005Test, ItemsAreEnabledExactlyWhileTheExtensionStateIsOne) {
  // The values around 1 show that the state is not treated as a truth value: 2 and -1 are non-zero
  // and still disable the items.
  for (const auto& [state, enabled] : std::vector<std::pair<std::string, bool>>{
           {"0", false}, {"1", true}, {"2", false}, {"-1", false}}) {
    ProgramResult items = Run({"--registry", store_, "--map", map_, "--json",
                               "--extension-state", state, "items"});
    ASSERT_EQ(items.exit_status, 0) << items.err;
    const nlohmann::json object = Json(items);
    for (const char* bar : {"toolbar", "menu"}) {
      for (const auto& item : object[bar]["items"]) {
        EXPECT_EQ(item["enabled"], enabled) << "state " << state << " " << item;
      }
    }
  }
}

TEST_F(Quarvik2005Test, JsonStaysJsonForAPathThatIsNotUtf8) {
  // A store named in Latin-1, as a file name may be on this file system.
  const std::string store = temp_.Sub(
      "K\xF8"
      "benhavn.reg");
  // The order matters: register creates the store that unregister then works on.
  for (const char* command : {"register", "unregister"}) {
    SCOPED_TRACE(command);
    ProgramResult result = Run({"--registry", store, "--json", command});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const nlohmann::json object = Json(result);
    ASSERT_FALSE(object.is_discarded()) << result.out;
    EXPECT_EQ(object["command"], command);
    // The byte F8 is not valid UTF-8, and JSON text has to be. The output shows EF BF BD, the
    // replacement character U+FFFD, in its place.
    EXPECT_EQ(object["store"], temp_.Sub("K\xEF\xBF\xBD"
                                         "benhavn.reg"));
  }
  // The replacement is for display only: the file itself carries the original bytes in its name.
  EXPECT_TRUE(std::filesystem::exists(store));
}

// Neither new nor new/folder exists beforehand, so register must create the folders too.
// Unregister keeps the file with its header but leaves no class keys in it.
TEST_F(Quarvik2005Test, RegisterCreatesAMissingStoreAndUnregisterEmptiesIt) {
  const std::string fresh = temp_.Sub("new/folder/store.reg");
  ASSERT_EQ(Run({"--registry", fresh, "register"}).exit_status, 0);
  ASSERT_TRUE(std::filesystem::exists(fresh));
  ASSERT_EQ(Run({"--registry", fresh, "unregister"}).exit_status, 0);
  const std::string text = StoreText(TempDir::ReadFile(fresh));
  EXPECT_TRUE(text.starts_with("Windows Registry Editor Version 5.00"));
  EXPECT_EQ(text.find("HKEY_CLASSES_ROOT"), std::string::npos) << text;
}

TEST_F(Quarvik2005Test, DefaultStoreFollowsTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::vector<std::string> extra_args;
    std::string expected;  // relative to the temp folder
  };
  // The cases fix the order of precedence: the --registry option, then QUARVIK2005_REGISTRY, then
  // XDG_CONFIG_HOME, then .config under HOME. The first case sets two variables and the last sets
  // both a variable and the option, so that the stronger one has to win.
  const std::vector<Case> cases = {
      {{{"QUARVIK2005_REGISTRY", temp_.Sub("env.reg")},
        {"XDG_CONFIG_HOME", temp_.Sub("xdg")}},
       {},
       "env.reg"},
      {{{"XDG_CONFIG_HOME", temp_.Sub("xdg")}},
       {},
       "xdg/quarvik2005/registry.reg"},
      {{}, {}, "home/.config/quarvik2005/registry.reg"},
      {{{"QUARVIK2005_REGISTRY", temp_.Sub("env.reg")}},
       {"--registry", temp_.Sub("option.reg")},
       "option.reg"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.extra_args;
    args.push_back("register");
    ProgramResult result = Run(args, c.environment);
    ASSERT_EQ(result.exit_status, 0) << c.expected << ": " << result.err;
    EXPECT_TRUE(std::filesystem::exists(temp_.Sub(c.expected))) << c.expected;
    EXPECT_NE(result.out.find("store: " + temp_.Sub(c.expected)),
              std::string::npos)
        << result.out;
    // Removed so that a file from one case cannot satisfy the existence check of a later one.
    std::filesystem::remove(temp_.Sub(c.expected));
  }
}

TEST_F(Quarvik2005Test, AnActionWithoutHandOffReportsItsMessagesAndStatus3) {
  // A store with a header and no keys is readable but names no install root, so the action runs
  // and ends with a message instead of a hand-off.
  temp_.WriteFile("store.reg", "Windows Registry Editor Version 5.00\r\n\r\n");
  ProgramResult words =
      Run({"--registry", store_, "--map", QUARVIK_SAMPLE_MAP, "selection"});
  EXPECT_EQ(words.exit_status, 3) << words.err;
  EXPECT_EQ(words.out,
            "message: Could not find path to Morvane in Registry - program "
            "aborted.\n");

  ProgramResult json = Run({"--registry", store_, "--map", QUARVIK_SAMPLE_MAP,
                            "--json", "selection"});
  EXPECT_EQ(json.exit_status, 3) << json.err;
  // Compared as text, not parsed, which also fixes the key order and the explicit nulls for values
  // that a hand-off would have filled.
  EXPECT_EQ(json.out,
            "{\"messages\":[\"Could not find path to Morvane in Registry - "
            "program aborted.\"],\"status\":\"\",\"handedOff\":false,"
            "\"argument\":null,\"workFile\":null,\"workFileNative\":null}\n");
}

TEST_F(Quarvik2005Test, AHandOffGivesStatus0WithArgumentAndWorkFile) {
  const std::string root = MakeInstallRoot();
  temp_.WriteFile("store.reg", StoreWithRoot(root));
  ProgramResult json = Run({"--registry", store_, "--map", QUARVIK_SAMPLE_MAP,
                            "--json", "selection"});
  ASSERT_EQ(json.exit_status, 0) << json.err;
  const nlohmann::json object = Json(json);
  EXPECT_EQ(object["handedOff"], true);
  EXPECT_EQ(object["argument"], "F7");
  // The work file is reported twice: workFile joins the Windows way with backslashes, while
  // workFileNative is the path that can be opened on this system.
  EXPECT_EQ(object["workFile"], root + "\\Work\\Quarvik2005.shl");
  EXPECT_EQ(object["messages"], nlohmann::json::array());
  EXPECT_EQ(Received(root), "F7");
  EXPECT_TRUE(std::filesystem::exists(root + "/Work/Quarvik2005.shl"));
  EXPECT_EQ(object["workFileNative"], root + "/Work/Quarvik2005.shl");
  // A selection changes nothing in the map: --save with it is refused, and
  // nothing is written.
  const ProgramResult saved =
      Run({"--registry", store_, "--map", QUARVIK_SAMPLE_MAP, "--save",
           temp_.Sub("saved.json"), "selection"});
  EXPECT_EQ(saved.exit_status, 2);
  EXPECT_NE(saved.err.find("selection changes nothing in the map"),
            std::string::npos)
      << saved.err;
  EXPECT_FALSE(std::filesystem::exists(temp_.Sub("saved.json")));

  // Without this the wait below would return the first run's argument and prove nothing about the
  // second run.
  std::filesystem::remove(root + "/got");
  ProgramResult words =
      Run({"--registry", store_, "--map", QUARVIK_SAMPLE_MAP, "selection"});
  ASSERT_EQ(words.exit_status, 0) << words.err;
  EXPECT_EQ(words.out, "handed off: F7\n");
  EXPECT_EQ(Received(root), "F7");
}

TEST_F(Quarvik2005Test, AStoreIsReadInEveryEncodingARegistryExportHas) {
  // The install root comes from the store, so a hand-off proves the store
  // was taken and read.
  const std::string root = MakeInstallRoot();
  const std::string text = StoreWithRoot(root);
  std::string regedit4 = text;
  // Replaces the first line only, up to its line end; the keys and values stay the same.
  regedit4.replace(0, regedit4.find("\r\n"), "REGEDIT4");
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"UTF-16LE", "\xFF\xFE" + platform::Utf8ToUtf16Le(text)},
      {"UTF-16LE, blank line first",
       "\xFF\xFE" + platform::Utf8ToUtf16Le("\r\n" + text)},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + text},
      {"UTF-8, header with trailing blanks",
       "Windows Registry Editor Version 5.00  " + text.substr(text.find('\r'))},
      {"REGEDIT4", regedit4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    temp_.WriteFile("store.reg", c.bytes);
    // Each case must produce its own hand-off, so the previous case's file goes first.
    std::filesystem::remove(root + "/got");
    ProgramResult result = Run({"--registry", store_, "--map",
                                QUARVIK_SAMPLE_MAP, "--json", "selection"});
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_EQ(Json(result)["workFile"], root + "\\Work\\Quarvik2005.shl");
    EXPECT_EQ(Received(root), "F7");
    // A selection only reads the store: it must not convert it to another encoding on the way.
    EXPECT_EQ(TempDir::ReadFile(store_), c.bytes);
  }
}

TEST_F(Quarvik2005Test, RegionalSettingsComeFromTheLocaleOptionOrTheUser) {
  // "12,5" is twelve and a half under a decimal comma (rounded to 12), and
  // 125 where the comma groups digits.
  struct Case {
    std::map<std::string, std::string> environment;
    std::vector<std::string> locale_args;
    std::string expected;
  };
  // The first two cases show LANG at work, the next two let --locale override it in both
  // directions, and the last two let LC_ALL and LC_NUMERIC override it.
  const std::vector<Case> cases = {
      {{{"LANG", "da_DK.UTF-8"}}, {}, "12"},
      {{{"LANG", "en_US.UTF-8"}}, {}, "125"},
      {{{"LANG", "da_DK.UTF-8"}}, {"--locale", "en_US"}, "125"},
      {{{"LANG", "en_US.UTF-8"}}, {"--locale", "da_DK"}, "12"},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "da_DK.UTF-8"}}, {}, "125"},
      {{{"LC_NUMERIC", "da_DK.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {}, "12"},
  };
  const std::string root = MakeInstallRoot();
  temp_.WriteFile("store.reg", StoreWithRoot(root));
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--registry", store_, "--map",
                                     QUARVIK_SAMPLE_MAP};
    // The locale option goes before the command, while --number belongs to the command and follows
    // it.
    args.insert(args.end(), c.locale_args.begin(), c.locale_args.end());
    args.insert(args.end(), {"selection", "--number", "12,5"});
    ProgramResult result = Run(args, c.environment);
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    // The search text includes the closing quote. Without it, an expected 12 would also be found
    // in a wrong 125.
    EXPECT_NE(TempDir::ReadFile(root + "/Work/Quarvik2005.shl")
                  .find("<Selections Selection=\"" + c.expected + "\""),
              std::string::npos)
        << c.expected;
  }
}

// The install root and activator are in place, so the extension state 0 is what stops the
// hand-off. The reason goes to standard error even with --json, and no work file may appear.
TEST_F(Quarvik2005Test, ADisabledItemIsNotClickedAndGivesStatus3) {
  const std::string root = MakeInstallRoot();
  temp_.WriteFile("store.reg", StoreWithRoot(root));
  ProgramResult result = Run({"--registry", store_, "--map", QUARVIK_SAMPLE_MAP,
                              "--json", "--extension-state", "0", "selection"});
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(Json(result)["handedOff"], false);
  EXPECT_NE(result.err.find("disabled"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(root + "/Work/Quarvik2005.shl"));
}

TEST_F(Quarvik2005Test, AMemberFailingBackPrintsItsNumberAndDescription) {
  // The extension's identifier names the toolbar's class: the items find no
  // extension configuration, and their Enabled fails back to the host.
  ASSERT_EQ(Run({"--registry", store_, "register"}).exit_status, 0);
  std::string text = StoreText(TempDir::ReadFile(store_));
  // The key ends with the opening quote of the default value, so at + key.size() is the position
  // of the identifier's opening brace.
  const std::string key =
      "[HKEY_CLASSES_ROOT\\Quarvik2005ArcGIS.clsMorvaneExt\\CLSID]\r\n@=\"";
  const size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos) << text;
  // 38 is the length of a braced identifier: 32 digits, 4 hyphens and 2 braces. The new one is
  // just as long, so the closing quote and the rest of the store stay as they were.
  text.replace(at + key.size(), 38, "{2B455617-43F7-4F75-8D52-1F9FA2747955}");
  temp_.WriteFile("store.reg", text);

  ProgramResult result = Run({"--registry", store_, "--map", map_, "items"});
  EXPECT_EQ(result.exit_status, 1) << result.out << result.err;
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find("Enabled failed: error 91: Object variable or "
                            "With block variable not set"),
            std::string::npos)
      << result.err;
  // The failure must leave standard output empty, not a half-written list of items.
  EXPECT_EQ(result.out, "");

  // An action fails the same way; its JSON carries the error too.
  ProgramResult action =
      Run({"--registry", store_, "--map", map_, "--json", "selection"});
  EXPECT_EQ(action.exit_status, 1) << action.err;
  EXPECT_EQ(LineCount(action.err), 1u) << action.err;
  // With --json the error is reported on both streams: one line for people on standard error, and
  // an object for scripts on standard output.
  const nlohmann::json object = Json(action);
  EXPECT_EQ(object["handedOff"], false);
  EXPECT_EQ(object["error"]["number"], 91);
  EXPECT_EQ(object["error"]["member"],
            "Quarvik2005ArcGIS.clsExtInsertSelection: Enabled");
}

// A path below a plain file can be neither created nor opened, whichever user runs the test; file
// permissions would not stop root.
TEST_F(Quarvik2005Test, RegisteringIntoAStoreThatCannotBeWrittenFails) {
  // The store's folder is a plain file.
  temp_.WriteFile("blocker", "x");
  ProgramResult result =
      Run({"--registry", temp_.Sub("blocker/store.reg"), "register"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  // Only the 0x8007 prefix is compared, which marks a Win32 error wrapped in an HRESULT. The code
  // after it is left open.
  EXPECT_NE(result.err.find("DllRegisterServer failed: error 0x8007"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(TempDir::ReadFile(temp_.Sub("blocker")), "x");
}

// Bad input: one line on standard error saying what and where, status 2,
// nothing on standard output, the store and the map untouched.
struct BadInputCase {
  // Also the last part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  std::vector<std::string> args;  // "STORE", "MAP" and "TEMP" are replaced
  std::string store_bytes;        // "" : no store file
  // A part of the error line, not the whole of it.
  std::string expected_error;
};

// GoogleTest finds this by argument type and uses it to print the parameter; otherwise it would
// fall back to dumping the struct's bytes.
void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.label; }

// Adds the parameter to the fixture, so the cases share its Run, store and map.
class BadInputTest : public Quarvik2005Test,
                     public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInputTest, OneLineStatus2NothingWritten) {
  const BadInputCase& c = GetParam();
  if (!c.store_bytes.empty()) temp_.WriteFile("store.reg", c.store_bytes);
  // JSON that breaks off in the middle. Together with folder.reg below it is created for all
  // cases, though only some name it.
  temp_.WriteFile("bad.json", "{\"maps\": [");
  std::filesystem::create_directories(temp_.path() / "folder.reg");
  std::vector<std::string> args;
  // Taken by value, so the replacement leaves the shared parameter alone. STORE and MAP must be
  // the whole argument, while TEMP/ is a prefix of five characters: TEMP/none.json becomes
  // none.json in the temporary folder.
  for (std::string arg : c.args) {
    if (arg == "STORE") arg = store_;
    if (arg == "MAP") arg = map_;
    if (arg.starts_with("TEMP/")) arg = temp_.Sub(arg.substr(5));
    args.push_back(arg);
  }
  const std::string store_before = TempDir::ReadFile(store_);
  const std::string map_before = TempDir::ReadFile(map_);

  ProgramResult result = Run(args);
  EXPECT_EQ(result.exit_status, 2) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_TRUE(result.err.starts_with("quarvik2005: ")) << result.err;
  EXPECT_NE(result.err.find(c.expected_error), std::string::npos) << result.err;
  EXPECT_EQ(TempDir::ReadFile(store_), store_before);
  // Comparing contents alone might not tell a missing store from an empty one, so existence is
  // checked as well.
  EXPECT_EQ(std::filesystem::exists(store_), !c.store_bytes.empty());
  EXPECT_EQ(TempDir::ReadFile(map_), map_before);
  // The target of --save in the MapNotJson case: a map that cannot be read must not lead to a
  // saved one.
  EXPECT_FALSE(std::filesystem::exists(temp_.Sub("out.json")));
}

// A proper export without any keys. Cases about something else use it so that the store itself
// gives no cause for an error.
const std::string kEmptyStore = "Windows Registry Editor Version 5.00\r\n\r\n";

// The extension registered to a library that is not there, or not one.
std::string StoreNamingLibrary(const std::string& path) {
  // Follows the lookup in two steps: the class name leads to an identifier, and the identifier's
  // InprocServer32 key to the library. The path is inserted without escaping, so it must not
  // contain backslashes or quotes.
  return kEmptyStore +
         "[HKEY_CLASSES_ROOT\\Quarvik2005ArcGIS.clsMorvaneExt\\CLSID]\r\n"
         "@=\"{1E378C7F-A5F9-4B0F-A8C4-9ACF6CF667FC}\"\r\n\r\n"
         "[HKEY_CLASSES_ROOT\\CLSID\\{1E378C7F-A5F9-4B0F-A8C4-9ACF6CF667FC}"
         "\\InprocServer32]\r\n@=\"" +
         path + "\"\r\n\r\n";
}

// Each entry gives a label, the arguments, the store's bytes and a part of the expected error. The
// two library cases differ on purpose: one path does not exist, while /etc/hostname is normally a
// plain text file, so loading fails for another reason. The store without a header is tried as
// plain text and as UTF-16, since the check has to work after decoding too. The function at the
// end turns the label into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInputCase{"UnknownCommand",
                     {"--registry", "STORE", "frobnicate"},
                     "",
                     "unknown command or argument: frobnicate"},
        BadInputCase{"UnknownOption",
                     {"--registry", "STORE", "--bogus", "items"},
                     "",
                     "--bogus"},
        BadInputCase{
            "NoCommand", {"--registry", "STORE"}, "", "no command given"},
        BadInputCase{"BadExtensionState",
                     {"--extension-state", "one", "items"},
                     "",
                     "--extension-state"},
        BadInputCase{
            "MissingMap",
            {"--registry", "STORE", "--map", "TEMP/none.json", "items"},
            kEmptyStore,
            "none.json not found"},
        BadInputCase{"MapNotJson",
                     {"--registry", "STORE", "--map", "TEMP/bad.json", "--save",
                      "TEMP/out.json", "section"},
                     kEmptyStore,
                     "bad.json"},
        BadInputCase{"StoreNotAnExport",
                     {"--registry", "STORE", "--map", "MAP", "register"},
                     "[HKEY_CURRENT_USER\\Software]\r\n",
                     "is not a registry export"},
        BadInputCase{
            "StoreNotAnExportUtf16",
            {"--registry", "STORE", "--map", "MAP", "items"},
            "\xFF\xFE" +
                platform::Utf8ToUtf16Le("[HKEY_CURRENT_USER\\Software]\r\n"),
            "is not a registry export"},
        BadInputCase{"StoreIsAFolder",
                     {"--registry", "TEMP/folder.reg", "items"},
                     "",
                     "folder.reg is not a file"},
        BadInputCase{"RegisteredLibraryMissing",
                     {"--registry", "STORE", "--map", "MAP", "items"},
                     StoreNamingLibrary("/nonexistent/libQuarvik2005ArcGIS.so"),
                     "/nonexistent/libQuarvik2005ArcGIS.so cannot be loaded"},
        BadInputCase{
            "RegisteredLibraryNotALibrary",
            {"--registry", "STORE", "--map", "MAP", "hotlink", "1", "1"},
            StoreNamingLibrary("/etc/hostname"),
            "/etc/hostname cannot be loaded"},
        BadInputCase{"SaveIntoMissingFolder",
                     {"--registry", "STORE", "--map", "MAP", "--save",
                      "TEMP/none/out.json", "section"},
                     kEmptyStore,
                     "does not exist"},
        BadInputCase{"IconsIntoAFile",
                     {"--registry", "STORE", "--map", "MAP", "items", "--icons",
                      "TEMP/bad.json"},
                     kEmptyStore,
                     "bad.json: is not a folder"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvik::testing

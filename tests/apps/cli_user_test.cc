// SPDX-License-Identifier: MIT
// quarvik2005 as a GIS user meets it: the everyday mistakes each named in
// one line (or one JSON object) with its exit status, nothing handed off
// where the action cannot go on; --json output of every command while the
// sample receiver is the activator; `layers` on the sample map; a hotlink
// placed by map coordinate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "support/install_sandbox.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::string RegText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A user's set-up: a Morvane installation whose activator is the sample
// receiver, a store naming it, and a copy of the sample map with its data
// and parameter files.
class UserSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "home");
    sandbox_.InstallActivatorProgram(QUARVIK_RECEIVER_PATH);
    WriteStore("\"Path\"=\"" + RegText(Root().string()) + "\"\r\n");
    fs::copy(fs::path(QUARVIK_SAMPLE_MAP).parent_path(), dir_.path() / "map",
             fs::copy_options::recursive);
  }

  fs::path Root() const { return sandbox_.root(); }
  std::string Store() const { return sandbox_.store_path(); }
  std::string Map() const { return dir_.Sub("map/map.json"); }
  fs::path Data() const { return dir_.path() / "map" / "data"; }
  fs::path WorkFile() const { return Root() / "Work" / "Quarvik2005.shl"; }
  fs::path Log() const { return Root() / "Received" / "receiver.log"; }

  void WriteStore(const std::string& values) {
    sandbox_.WriteStore("[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n" +
                        values + "\r\n");
  }
  // Replaces `from` by `to` in the map document.
  void EditMap(const std::string& from, const std::string& to) const {
    std::string text = TempDir::ReadFile(Map());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    dir_.WriteFile("map/map.json", text);
  }

  // The program on the user's store (unless `with_store` is false), its
  // temporary folder in the test's own (the demo leaves its sandbox there).
  ProgramResult Run(std::vector<std::string> args,
                    bool with_store = true) const {
    if (with_store) args.insert(args.begin(), {"--registry", Store()});
    fs::create_directories(dir_.path() / "tmp");
    std::map<std::string, std::string> environment =
        CleanEnvironment(dir_.Sub("home"));
    environment["TMPDIR"] = dir_.Sub("tmp");
    return RunProgram(QUARVIK2005_PATH, args, environment, dir_.Sub("home"));
  }

  // The receiver's log once it has `requests` reports; "" when it never
  // gets them.
  std::string WaitForLog(int requests) const {
    std::string log;
    const bool complete = WaitUntil([&] {
      log = TempDir::ReadFile(Log().string());
      int count = 0;
      for (size_t at = log.find("request "); at != std::string::npos;
           at = log.find("request ", at + 1)) {
        ++count;
      }
      return count >= requests && log.ends_with("\n\n");
    });
    return complete ? log : "";
  }

  InstallSandbox sandbox_;
  TempDir& dir_ = sandbox_.temp();
};

// One everyday mistake: its set-up, the command, the exit status and the
// line that names it (on standard error, or with --json the error object on
// standard output).
struct Mistake {
  const char* label;
  std::function<void(UserSetup&)> arrange;
  std::vector<std::string> args;  // "MAP" is the sample map's copy
  int exit_status;
  std::string line;       // a line of standard error that holds this
  const char* argument;   // the activator's argument, or nullptr: not started
  std::string json_kind;  // with --json: the error object's kind, or ""
};

class MistakeTest : public UserSetup,
                    public ::testing::WithParamInterface<Mistake> {
 public:
  // Exposed for the table's set-up functions.
  using UserSetup::Data;
  using UserSetup::EditMap;
  using UserSetup::WriteStore;
};

TEST_P(MistakeTest, NamedInOneLineAndNothingWrongReachesMorvane) {
  const Mistake& m = GetParam();
  if (m.arrange) m.arrange(*this);
  std::vector<std::string> args;
  for (const std::string& arg : m.args)
    args.push_back(arg == "MAP" ? Map() : arg);

  const ProgramResult result = Run(args);
  EXPECT_EQ(result.exit_status, m.exit_status) << result.out << result.err;
  const std::vector<std::string> errors = Lines(result.err);
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                          [&](const std::string& line) {
                            return line.find(m.line) != std::string::npos;
                          }))
      << "no line with \"" << m.line << "\" in:\n"
      << result.err;
  if (m.argument != nullptr) {
    EXPECT_THAT(result.out,
                HasSubstr(std::string("handed off: ") + m.argument));
    EXPECT_THAT(WaitForLog(1), HasSubstr(std::string("request 0001: "
                                                     "Tondrake.Exe ") +
                                         m.argument));
  } else {
    EXPECT_THAT(result.out, ::testing::Not(HasSubstr("handed off")));
    EXPECT_FALSE(fs::exists(WorkFile()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(Root() / "Received"));
  }

  if (m.json_kind.empty()) return;
  std::vector<std::string> json_args = {"--json"};
  json_args.insert(json_args.end(), args.begin(), args.end());
  const ProgramResult json = Run(json_args);
  EXPECT_EQ(json.exit_status, m.exit_status);
  ASSERT_EQ(Lines(json.out).size(), 1u) << json.out;
  const nlohmann::json object = nlohmann::json::parse(json.out);
  EXPECT_EQ(object["error"]["kind"], m.json_kind) << object;
  EXPECT_THAT(object["error"]["message"].get<std::string>(), HasSubstr(m.line))
      << object;
}

const Mistake kMistakes[] = {
    {"NoMap",
     nullptr,
     {"hotlink", "--at", "553000", "6204000"},
     2,
     "no map document: give --map FILE or set QUARVIK2005_MAP",
     nullptr,
     "usage"},
    {"MisspeltSource",
     [](UserSetup& s) {
       static_cast<MistakeTest&>(s).EditMap("data/borings.geojson",
                                            "data/borngs.geojson");
     },
     {"--map", "MAP", "hotlink", "--at", "553000", "6204000"},
     3,
     "$.maps[0].layers[0]: layer 'Borings' is not valid: cannot open "
     "data/borngs.geojson: ",
     nullptr,
     ""},
    {"MisspeltKey",
     [](UserSetup& s) {
       static_cast<MistakeTest&>(s).EditMap("\"selection\": [3, 5, 7]",
                                            "\"selecton\": [3, 5, 7]");
     },
     {"--map", "MAP", "selection"},
     3,
     "$.maps[0].layers[0].selecton: unknown key, ignored (did you mean "
     "\"selection\"?)",
     nullptr,
     ""},
    {"ParameterFileWithLineFeedsOnly",
     [](UserSetup& s) {
       std::ofstream(static_cast<MistakeTest&>(s).Data() / "Borings.lqp",
                     std::ios::binary)
           << "DB=\"BoringDB\"\nFormPage=\"12\"\nFormRelation=\"130\"\n"
              "SQLDetail=\"bor='&BOR'\"\n";
     },
     {"--map", "MAP", "hotlink", "--at", "553000", "6204000"},
     0,
     "Warning: the work file is not well-formed XML: line 6: ",
     "Kalvex",
     ""},
    {"ParameterFileWithABareAmpersand",
     [](UserSetup& s) {
       std::ofstream(static_cast<MistakeTest&>(s).Data() / "Water works.lqp",
                     std::ios::binary)
           << "DB=\"Water & Wells\"\r\nFormPage=\"14\"\r\n"
              "FormRelation=\"140\"\r\nSQLDetail=\"plantid=&PLANTID\"\r\n";
     },
     {"--map", "MAP", "hotlink", "--at", "557300", "6201200"},
     0,
     "Warning: the work file is not well-formed XML: line 3: ",
     "Kalvex",
     ""},
    {"StoreWithoutPath",
     [](UserSetup& s) {
       static_cast<MistakeTest&>(s).WriteStore("\"Pth\"=\"C:\\\\Morvane\"\r\n");
     },
     {"--map", "MAP", "hotlink", "--at", "553000", "6204000"},
     3,
     "Warning: the key HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005 has no value "
     "Path (the Morvane install root) in the settings store: ",
     nullptr,
     ""},
    {"SelectedIdsTheDataLack",
     [](UserSetup& s) {
       static_cast<MistakeTest&>(s).EditMap("\"selection\": [3, 5, 7]",
                                            "\"selection\": [3, 5, 7, 99]");
     },
     {"--map", "MAP", "selection"},
     0,
     "$.maps[0].layers[0].selection: the data have no feature 99 (left out "
     "of the selection)",
     "F7",
     ""},
    {"MistypedCommand",
     nullptr,
     {"--map", "MAP", "hotlnk", "1", "2"},
     2,
     "unknown command or argument: hotlnk 1 2; did you mean hotlink?",
     nullptr,
     "usage"},
    {"MistypedOption",
     nullptr,
     {"--map", "MAP", "section", "--distanse", "50"},
     2,
     "did you mean --distance?",
     nullptr,
     "usage"},
};

INSTANTIATE_TEST_SUITE_P(Everyday, MistakeTest, ::testing::ValuesIn(kMistakes),
                         [](const auto& info) { return info.param.label; });

// The misspelt source names the layer's JSON path and GDAL's own reason, and
// the layer stays listed as not valid.
TEST_F(UserSetup, AMisspeltSourceNamesTheLayerAndGdalsReason) {
  EditMap("data/borings.geojson", "data/borngs.geojson");
  const ProgramResult result = Run({"--map", Map(), "layers"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_THAT(result.err,
              HasSubstr("Warning: " + Map() +
                        ": $.maps[0].layers[0]: layer 'Borings' is not valid: "
                        "cannot open data/borngs.geojson: "));
  EXPECT_THAT(result.err,
              HasSubstr("borngs.geojson: No such file or directory"));
  EXPECT_THAT(result.out, HasSubstr("1: Borings (feature, not valid)"));
  // -q silences the warning, not the program's output.
  const ProgramResult quiet = Run({"-q", "--map", Map(), "layers"});
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, result.out);
}

// A parameter file named in another letter case than the layer is found, as
// Windows finds it, and the boring under the point is handed off.
TEST_F(UserSetup, ALowerCaseParameterFileIsFoundForItsLayer) {
  fs::rename(Data() / "Borings.lqp", Data() / "borings.lqp");
  const ProgramResult result =
      Run({"--map", Map(), "hotlink", "--at", "553000", "6204000"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "status: Found something in layer 'Borings'\nhanded off: Kalvex\n");
  EXPECT_THAT(WaitForLog(1), HasSubstr("BOR='B-104'"));
  const ProgramResult layers = Run({"--map", Map(), "layers"});
  EXPECT_THAT(layers.out, HasSubstr("parameter file: " +
                                    (Data() / "borings.lqp").string()));
}

// An install root written in another letter case names the same folder.
TEST_F(UserSetup, AnInstallRootInAnotherCaseIsFound) {
  std::string name = Root().filename().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
    return static_cast<char>(std::toupper(c));
  });
  const std::string upper = (Root().parent_path() / name).string();
  WriteStore("\"Path\"=\"" + RegText(upper) + "\"\r\n");
  const ProgramResult result =
      Run({"--map", Map(), "hotlink", "--at", "553000", "6204000"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_THAT(WaitForLog(1), HasSubstr("accepted"));
}

// A missing part of the installation is named with the full path tried,
// shown with one kind of separator.
TEST_F(UserSetup, AMissingInstallPartNamesTheFullPath) {
  fs::remove(Root() / "bin" / "Tondrake.Exe");
  const ProgramResult no_activator =
      Run({"--map", Map(), "hotlink", "--at", "553000", "6204000"});
  EXPECT_EQ(no_activator.exit_status, 3);
  const std::string program = (Root() / "bin" / "Tondrake.Exe").string();
  EXPECT_THAT(
      no_activator.out,
      HasSubstr("message: Could not find program Tondrake: " + program + "\n"));
  EXPECT_THAT(no_activator.err,
              HasSubstr("Warning: the Morvane installation lacks its "
                        "activator: " +
                        program + "\n"));
  EXPECT_EQ(no_activator.out.find('\\'), std::string::npos);

  fs::remove_all(Root() / "Work");
  const ProgramResult no_work =
      Run({"--map", Map(), "hotlink", "--at", "553000", "6204000"});
  EXPECT_EQ(no_work.exit_status, 3);
  EXPECT_THAT(no_work.err,
              HasSubstr("Warning: the Morvane installation lacks its Work "
                        "folder: " +
                        (Root() / "Work").string() + "\n"));

  fs::remove_all(Root());
  const ProgramResult no_root =
      Run({"--map", Map(), "hotlink", "--at", "553000", "6204000"});
  EXPECT_EQ(no_root.exit_status, 3);
  EXPECT_THAT(no_root.err, HasSubstr("does not exist: " + Root().string()));
}

// --help of each command shows its defaults; --version names the program.
TEST_F(UserSetup, HelpShowsTheDefaults) {
  const ProgramResult section = Run({"section", "--help"});
  EXPECT_EQ(section.exit_status, 0);
  for (const char* option : {"--company TEXT=ArcGIS", "--job TEXT=ArcGIS",
                             "--section TEXT=ArcGIS", "--distance TEXT=100"}) {
    EXPECT_THAT(section.out, HasSubstr(option));
  }
  EXPECT_THAT(Run({"selection", "--help"}).out, HasSubstr("--number TEXT=900"));
  EXPECT_THAT(Run({"hotlink", "--help"}).out, HasSubstr("--button INT=1"));
  EXPECT_THAT(Run({"--help"}).out, HasSubstr("--extension-state INT=1"));
  const ProgramResult version = Run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_THAT(version.out,
              ::testing::ContainsRegex("^quarvik2005 [0-9.]+\nGDAL [0-9.]+, "
                                       "GEOS [0-9.]+, PROJ [0-9.]+, ICU "
                                       "[0-9.]+, libxml2 [0-9.]+"));
}

// Each boring's own coordinates, given as a map point, hand off that boring.
TEST_F(UserSetup, HotlinkAtABoringsCoordinatesHandsOffThatBoring) {
  const struct {
    const char* x;
    const char* y;
    const char* bor;
  } borings[] = {{"553000", "6204000", "B-104"},
                 {"551930", "6201927", "B-101"},
                 {"556200", "6202300", "B-106"}};
  int requests = 0;
  for (const auto& boring : borings) {
    const ProgramResult result =
        Run({"--map", Map(), "hotlink", "--at", boring.x, boring.y});
    ASSERT_EQ(result.exit_status, 0) << boring.bor << result.err;
    const std::string log = WaitForLog(++requests);
    const std::string last = log.substr(log.rfind("request "));
    EXPECT_THAT(last, HasSubstr(std::string("BOR='") + boring.bor + "'"));
  }
  // The feature form presses on the same point.
  const ProgramResult by_feature =
      Run({"--map", Map(), "hotlink", "--layer", "Borings", "--fid", "4"});
  ASSERT_EQ(by_feature.exit_status, 0) << by_feature.err;
  const std::string log = WaitForLog(++requests);
  EXPECT_THAT(log.substr(log.rfind("request ")), HasSubstr("BOR='B-104'"));
  // Beside every boring nothing is found.
  const ProgramResult beside =
      Run({"--map", Map(), "hotlink", "--at", "553400", "6204000"});
  EXPECT_EQ(beside.exit_status, 3);
  EXPECT_THAT(beside.out, HasSubstr("status: Nothing found."));
  const ProgramResult no_such =
      Run({"--map", Map(), "hotlink", "--layer", "Borings", "--fid", "99"});
  EXPECT_EQ(no_such.exit_status, 2);
  EXPECT_THAT(no_such.err, HasSubstr("layer 'Borings' has no feature 99"));
}

// The problems `layers --json` gives for the parameter file of `layer`,
// each after its key and ": " when `with_key` and the key is named.
std::vector<std::string> ProblemsOf(const nlohmann::json& layer,
                                    bool with_key) {
  std::vector<std::string> texts;
  for (const auto& problem : layer["parameterFile"]["problems"]) {
    const bool keyed = with_key && !problem["key"].is_null();
    texts.push_back(
        (keyed ? problem["key"].get<std::string>() + ": " : std::string()) +
        problem["problem"].get<std::string>());
  }
  return texts;
}

// layers on the sample map, checked against the data files themselves.
TEST_F(UserSetup, LayersShowWhatTheDataHold) {
  const ProgramResult result = Run({"--json", "--map", Map(), "layers"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  ASSERT_EQ(Lines(result.out).size(), 1u);
  const nlohmann::json shown = nlohmann::json::parse(result.out);
  const nlohmann::json& layers = shown["maps"][0]["layers"];
  ASSERT_EQ(layers.size(), 3u);

  const struct {
    const char* file;
    const char* name;
  } data[] = {{"borings.geojson", "Borings"},
              {"water_works.geojson", "Water works"}};
  for (size_t i = 0; i < 2; ++i) {
    std::ifstream in(Data() / data[i].file);
    // In the file's own order of properties.
    const nlohmann::ordered_json features =
        nlohmann::ordered_json::parse(in)["features"];
    const nlohmann::json& layer = layers[i];
    EXPECT_EQ(layer["name"], data[i].name);
    EXPECT_EQ(layer["kind"], "feature");
    EXPECT_EQ(layer["valid"], true);
    EXPECT_EQ(layer["featureCount"], features.size());
    EXPECT_EQ(layer["geometryType"], "Point");
    // Fields as the host numbers them: the id, the shape, then the
    // attributes in the data's order.
    std::vector<std::string> fields = {"FID", "Shape"};
    for (const auto& [key, value] : features[0]["properties"].items()) {
      fields.push_back(key);
    }
    EXPECT_EQ(layer["fields"].get<std::vector<std::string>>(), fields);
    EXPECT_EQ(layer["parameterFile"]["found"], true);
    EXPECT_EQ(layer["parameterFile"]["problems"], nlohmann::json::array());
    EXPECT_EQ(layer["parameterFile"]["keys"].size(), 4u);
    EXPECT_EQ(layer["hotlink"], "searched");
  }
  EXPECT_EQ(layers[0]["selectedCount"], 3);
  EXPECT_EQ(layers[0]["parameterFile"]["keys"]["SQLDetail"],
            "\"COM='&COM' AND JOB='&JOB' AND BOR='&BOR'\"");
  EXPECT_EQ(layers[1]["selectedCount"], 0);
  EXPECT_EQ(layers[2]["kind"], "group");
  EXPECT_EQ(layers[2]["layers"][0]["name"], "Sites");
  EXPECT_EQ(layers[2]["layers"][0]["selectable"], false);
  EXPECT_EQ(layers[2]["layers"][0]["hotlink"],
            "not searched: inside a group layer");
  const nlohmann::json& graphics = shown["maps"][0]["graphics"];
  ASSERT_EQ(graphics.size(), 2u);
  EXPECT_EQ(graphics[0]["kind"], "line");
  EXPECT_EQ(graphics[0]["selected"], true);
  EXPECT_EQ(graphics[1]["kind"], "text");
  EXPECT_EQ(graphics[1]["selected"], false);
}

// A parameter file's problems are named before anyone clicks (a control
// character was found by the parameter_file fuzz target).
TEST_F(UserSetup, LayersNameTheProblemsOfAParameterFile) {
  std::ofstream(Data() / "Borings.lqp", std::ios::binary)
      << "DB=\"Boring &\x01 DB\"\r\nFormPage=12\r\nFormRelation=\"130\r\n"
         "SQLDetail=\"bor='&BOR' and x=&XYZ\"\r\n";
  std::ofstream(Data() / "Water works.lqp", std::ios::binary)
      << "DB=\"WaterDB\"\nSQLDetail=\"plantid=&PLANTID\"\nFormRelation=\""
      << std::string(1200, '7') << "\"\n";
  const ProgramResult result = Run({"--json", "--map", Map(), "layers"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const nlohmann::json layers =
      nlohmann::json::parse(result.out)["maps"][0]["layers"];
  const auto problems = [&](size_t layer) {
    return ProblemsOf(layers[layer], true);
  };
  EXPECT_THAT(problems(0),
              ::testing::UnorderedElementsAre(
                  HasSubstr("DB: a bare &"),
                  HasSubstr("DB: a control character (U+0001) that XML cannot "
                            "hold"),
                  HasSubstr("FormPage: the value is not in quotes"),
                  HasSubstr("FormRelation: unbalanced quotes"),
                  HasSubstr("SQLDetail: the placeholder &XYZ is filled by no "
                            "field")));
  EXPECT_THAT(problems(1),
              ::testing::IsSupersetOf(
                  {HasSubstr("its lines end in bare line feeds, so it reads "
                             "as one line"),
                   HasSubstr("FormPage: missing"),
                   HasSubstr("FormRelation: the value is longer than 1000 "
                             "characters and is cut there")}));
}

// What the press warns of about parameter files, layers lists too: a file
// saved as UTF-8 (told by a line the filter's read does not ask for), a
// placeholder that begins another field's, and a layer without a file whose
// name is not its table's.
TEST_F(UserSetup, LayersListWhatThePressWarnsOf) {
  std::ofstream(Data() / "Borings.lqp", std::ios::binary)
      << "SQLDetail=\"com='&COM' AND job='&JOB' AND bor='&BOR'\"\r\n"
         "DB=\"N\xC3\xB8rre\"\r\nFormPage=\"12\"\r\nFormRelation=\"130\"\r\n";
  fs::remove(Data() / "Water works.lqp");
  dir_.WriteFile("map/data/wells.csv",
                 "well,wellno,x,y\r\nW1,7,553000,6204000\r\n");
  EditMap("{\"name\": \"Water works\"",
          "{\"name\": \"Wells\", \"source\": \"data/wells.csv\", "
          "\"openOptions\": {\"X_POSSIBLE_NAMES\": \"x\", "
          "\"Y_POSSIBLE_NAMES\": \"y\", \"KEEP_GEOM_COLUMNS\": \"NO\"}, "
          "\"srs\": \"EPSG:25832\"},\n      {\"name\": \"Water works\"");
  dir_.WriteFile("map/data/Wells.lqp",
                 "FormPage=\"1\"\r\nFormRelation=\"2\"\r\n"
                 "SQLDetail=\"well='&WELL' AND no=&WELLNO\"\r\n");

  const ProgramResult json = Run({"--json", "--map", Map(), "layers"});
  ASSERT_EQ(json.exit_status, 0) << json.err;
  const nlohmann::json layers =
      nlohmann::json::parse(json.out)["maps"][0]["layers"];
  const auto problems = [&](size_t layer) {
    return ProblemsOf(layers[layer], false);
  };
  EXPECT_EQ(problems(0),
            std::vector<std::string>{
                "the file is UTF-8, read as Windows-1252, so its letters "
                "beyond ASCII come out as \"N\xC3\x83\xC2\xB8RRE\" (save it in "
                "Windows-1252)"});
  EXPECT_EQ(problems(1),
            std::vector<std::string>{
                "the placeholder &WELL (field well) is the beginning of "
                "&WELLNO (field wellno), so well, earlier in the table, fills "
                "the first letters of &WELLNO and wellno is never inserted"});
  EXPECT_EQ(layers[2]["name"], "Water works");
  EXPECT_EQ(layers[2]["dataset"], "water_works");
  EXPECT_EQ(layers[2]["parameterFile"]["found"], false);
  EXPECT_EQ(layers[2]["parameterFile"]["path"],
            (Data() / "Water works.lqp").string());

  const ProgramResult words = Run({"--map", Map(), "layers"});
  ASSERT_EQ(words.exit_status, 0) << words.err;
  EXPECT_THAT(words.out,
              HasSubstr("  problem: SQLDetail: the placeholder &WELL (field "
                        "well) is the beginning of &WELLNO"));
  EXPECT_THAT(words.out, HasSubstr("parameter file: none at " +
                                   (Data() / "Water works.lqp").string() +
                                   " (the hotlink skips the layer; it is "
                                   "named after the layer, not after its "
                                   "table water_works)\n"));
}

// The map's coordinate system, as `layers` shows it and as the actions work
// in it: named by "srs", or its first layer's; a section in Web Mercator
// warns with the factor; a map no layer's system can be transformed into
// leaves every layer out, with a warning naming each.
TEST_F(UserSetup, CoordinateSystemsOfTheMapAndItsLayers) {
  {
    const ProgramResult layers = Run({"--json", "--map", Map(), "layers"});
    ASSERT_EQ(layers.exit_status, 0) << layers.err;
    EXPECT_EQ(layers.err, "");
    const nlohmann::json map = nlohmann::json::parse(layers.out)["maps"][0];
    EXPECT_EQ(map["srs"], "EPSG:25832 (ETRS89 / UTM zone 32N)");
    EXPECT_EQ(map["srsGiven"], false) << "its first layer's";
    EXPECT_EQ(map["layers"][0]["srs"], "EPSG:25832");
    EXPECT_EQ(map["layers"][0]["extent"],
              nlohmann::json::parse("[551930, 6201927, 558900, 6206100]"));
    const ProgramResult words = Run({"--map", Map(), "layers"});
    EXPECT_THAT(words.out,
                HasSubstr("  coordinate system: EPSG:25832 (ETRS89 / UTM zone "
                          "32N), its first layer's\n"));
    EXPECT_THAT(words.out,
                HasSubstr("coordinate system: EPSG:25832, extent in the map's: "
                          "551930 6201927 558900 6206100\n"));
  }

  EditMap("\"name\": \"Layers\",",
          "\"name\": \"Layers\", \"srs\": \"EPSG:3857\",");
  const ProgramResult mercator =
      Run({"--map", Map(), "section", "--company", "K", "--job", "J",
           "--section", "S", "--layer", "Borings"});
  EXPECT_EQ(mercator.exit_status, 0) << mercator.err;
  EXPECT_THAT(mercator.err,
              HasSubstr("Warning: the section is made in EPSG:3857 (WGS 84 / "
                        "Pseudo-Mercator), whose scale factor at the line's "
                        "centre is 1.5"));

  EditMap("\"srs\": \"EPSG:3857\"",
          "\"srs\": \"LOCAL_CS[\\\"site grid\\\",UNIT[\\\"metre\\\",1]]\"");
  const ProgramResult local =
      Run({"--map", Map(), "hotlink", "--at", "551930", "6201927"});
  EXPECT_EQ(local.exit_status, 3) << local.out << local.err;
  EXPECT_THAT(local.out, HasSubstr("status: Nothing found."));
  EXPECT_THAT(local.err,
              HasSubstr("layer 'Borings' is left out of searches and "
                        "selections: its coordinate system EPSG:25832 (ETRS89 "
                        "/ UTM zone 32N) cannot be transformed from the map's "
                        "site grid"));
}

// A CSV with coordinate columns is a point layer through GDAL's open
// options.
TEST_F(UserSetup, OpenOptionsMakeACsvAPointLayer) {
  dir_.WriteFile("map/data/wells.csv",
                 "well,x,y\r\nW1,553000,6204000\r\nW2,554000,6205000\r\n");
  EditMap(
      "{\"name\": \"Water works\"",
      "{\"name\": \"Wells\", \"source\": \"data/wells.csv\", "
      "\"openOptions\": {\"X_POSSIBLE_NAMES\": \"x\", \"Y_POSSIBLE_NAMES\": "
      "\"y\", \"KEEP_GEOM_COLUMNS\": \"NO\"}, \"srs\": \"EPSG:25832\"},\n"
      "      {\"name\": \"Water "
      "works\"");
  dir_.WriteFile("map/data/Wells.lqp",
                 "FormPage=\"1\"\r\nFormRelation=\"2\"\r\n"
                 "SQLDetail=\"well='&WELL'\"\r\n");
  const ProgramResult layers = Run({"--json", "--map", Map(), "layers"});
  ASSERT_EQ(layers.exit_status, 0) << layers.err;
  EXPECT_EQ(layers.err, "");
  const nlohmann::json wells =
      nlohmann::json::parse(layers.out)["maps"][0]["layers"][1];
  EXPECT_EQ(wells["name"], "Wells");
  EXPECT_EQ(wells["geometryType"], "Point");
  EXPECT_EQ(wells["featureCount"], 2);
  EXPECT_EQ(wells["openOptions"]["X_POSSIBLE_NAMES"], "x");
  // Borings lies above it and wins at B-104; W2 is found at its own point.
  const ProgramResult press =
      Run({"--map", Map(), "hotlink", "--at", "554000", "6205000"});
  ASSERT_EQ(press.exit_status, 0) << press.err;
  EXPECT_THAT(WaitForLog(1), HasSubstr("WELL='W2'"));
}

// Runs `program` with its standard output and error on a new terminal;
// what the terminal showed, and the exit status.
std::pair<std::string, int> RunInTerminal(
    const std::string& program, const std::vector<std::string>& args,
    const std::map<std::string, std::string>& environment,
    const std::string& work_dir) {
  const ExecVectors vectors(program, args, environment);

  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (::chdir(work_dir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), vectors.argv(), vectors.envp());
    ::_exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the program closed the terminal
    }
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Saving a selection of more than 100,000 features shows GDAL's progress
// line when standard error is a terminal, and never in JSON output or
// without a terminal.
TEST_F(UserSetup, ALargeSelectionShowsProgressOnATerminal) {
  constexpr int kFeatures = 100001;
  std::string features;
  std::string ids;
  for (int id = 1; id <= kFeatures; ++id) {
    features += std::string(id == 1 ? "" : ",\n") +
                R"({"type": "Feature", "id": )" + std::to_string(id) +
                R"(, "properties": {"boreholeno": "B)" + std::to_string(id) +
                R"("}, "geometry": {"type": "Point", "coordinates": [)" +
                std::to_string(550000 + id % 1000) + ", " +
                std::to_string(6200000 + id / 1000) + "]}}";
    ids += (id == 1 ? "" : ", ") + std::to_string(id);
  }
  dir_.WriteFile(
      "big/many.geojson",
      R"({"type": "FeatureCollection", "features": [)" + features + "]}");
  const std::string map = dir_.WriteFile(
      "big/map.json",
      R"({"maps": [{"layers": [{"name": "Many", "source": "many.geojson", "srs": "EPSG:25832", )"
      R"("selection": [)" +
          ids + "]}]}]}");
  const std::string progress =
      "0...10...20...30...40...50...60...70...80...90...100 - done.";

  std::map<std::string, std::string> environment =
      CleanEnvironment(dir_.Sub("home"));
  const auto [shown, status] = RunInTerminal(
      QUARVIK2005_PATH, {"--registry", Store(), "--map", map, "selection"},
      environment, dir_.Sub("home"));
  EXPECT_EQ(status, 0) << shown;
  EXPECT_THAT(shown, HasSubstr(progress));
  EXPECT_THAT(shown, HasSubstr("handed off: F7"));

  const auto [json_shown, json_status] =
      RunInTerminal(QUARVIK2005_PATH,
                    {"--json", "--registry", Store(), "--map", map, "selection",
                     "--number", "902"},
                    environment, dir_.Sub("home"));
  EXPECT_EQ(json_status, 0) << json_shown;
  EXPECT_THAT(json_shown, Not(HasSubstr("0...10")));
  EXPECT_THAT(json_shown, HasSubstr("\"argument\":\"F7\""));

  const ProgramResult piped =
      Run({"--map", map, "selection", "--number", "903"});
  EXPECT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_THAT(WaitForLog(3), HasSubstr("request 0003"));
}

// Standard output carries one JSON object and nothing of the activator's,
// for every command; the receiver reports only to its log.
TEST_F(UserSetup, JsonOfEveryCommandIsOneObjectAlone) {
  const struct {
    std::vector<std::string> args;
    int exit_status;
    int requests;  // the receiver's reports by then
  } commands[] = {
      {{"register"}, 0, 0},
      {{"items"}, 0, 0},
      {{"--map", Map(), "layers"}, 0, 0},
      {{"--map", Map(), "hotlink", "--at", "553000", "6204000"}, 0, 1},
      {{"--map", Map(), "hotlink", "285", "385"}, 0, 2},
      {{"--map", Map(), "section", "--layer", "Borings"}, 0, 3},
      {{"--map", Map(), "selection", "--number", "901"}, 0, 4},
      {{"--map", Map(), "hotlink", "--at", "0", "0"}, 3, 4},
      {{"unregister"}, 0, 4},
      {{"hotlink", "1", "2"}, 2, 4},
      {{"--map", dir_.Sub("none.json"), "layers"}, 2, 4},
  };
  for (const auto& command : commands) {
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), command.args.begin(), command.args.end());
    const ProgramResult result = Run(args);
    const std::string label = command.args.back();
    EXPECT_EQ(result.exit_status, command.exit_status) << label << result.err;
    ASSERT_EQ(Lines(result.out).size(), 1u) << label << ":\n" << result.out;
    const nlohmann::json object =
        nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_TRUE(object.is_object()) << label << ": " << result.out;
    if (command.exit_status == 2) {
      EXPECT_TRUE(object["error"]["kind"].is_string()) << object;
      EXPECT_TRUE(object["error"]["message"].is_string()) << object;
      EXPECT_TRUE(object["error"].contains("file")) << object;
      EXPECT_TRUE(object["error"].contains("path")) << object;
    }
    if (command.requests > 0) {
      EXPECT_THAT(WaitForLog(command.requests), HasSubstr("accepted"));
    }
    // The receiver wrote nothing where the host's output goes.
    EXPECT_THAT(result.out, ::testing::Not(HasSubstr("request ")));
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("request ")));
  }
  // A store that is not a registry export is one error object too.
  dir_.WriteFile("bad.reg", "[not a registry export]\r\n");
  const ProgramResult bad_store =
      Run({"--json", "--registry", dir_.Sub("bad.reg"), "items"}, false);
  EXPECT_EQ(bad_store.exit_status, 2);
  EXPECT_EQ(nlohmann::json::parse(bad_store.out)["error"]["kind"], "store");
  EXPECT_EQ(nlohmann::json::parse(bad_store.out)["error"]["file"],
            dir_.Sub("bad.reg"));
  // A bad member of the map document names its JSON path.
  EditMap("\"selection\": [3, 5, 7]", "\"selection\": \"all\"");
  const ProgramResult bad_map = Run({"--json", "--map", Map(), "layers"});
  EXPECT_EQ(bad_map.exit_status, 2);
  EXPECT_EQ(nlohmann::json::parse(bad_map.out)["error"]["path"],
            "$.maps[0].layers[0].selection");

  const ProgramResult demo = Run({"--json", "demo"}, /*with_store=*/false);
  EXPECT_EQ(demo.exit_status, 0) << demo.err;
  for (const std::string& line : Lines(demo.out)) {
    EXPECT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object())
        << line;
  }
}

}  // namespace
}  // namespace quarvik::testing

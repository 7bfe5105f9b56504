// SPDX-License-Identifier: MIT
// quarvik2005 against what a hostile user gives it: special files in place
// of the store, the map or a parameter file, names and texts it cannot use,
// documents nested or sized beyond reason, lines no buffer survives or that
// make it crawl. Each ends with a clear message and an honest exit status,
// never a crash or a hang.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;

size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Watches a FIFO while a program runs. Every open of it is noted by the
// kernel (inotify) as it happens, so that after the program has ended the
// watch knows for certain whether it was opened, however short the open.
// Whoever opens it for reading and would block is let through (the FIFO is
// opened for writing and closed, so the reader sees its end): a program
// that wrongly reads it fails the test instead of hanging.
class FifoWatch {
 public:
  explicit FifoWatch(std::string path) : path_(std::move(path)) {
    notes_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(notes_, 0);
    EXPECT_GE(::inotify_add_watch(notes_, path_.c_str(), IN_OPEN), 0);
    thread_ = std::thread([this] {
      while (!stop_) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~FifoWatch() {
    Stop();
    if (notes_ >= 0) ::close(notes_);
  }
  // Stops watching; true when anyone opened the FIFO. (The watch's own
  // open succeeds only while a reader has it open.)
  bool Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    alignas(inotify_event) char events[4096];
    while (notes_ >= 0 && ::read(notes_, events, sizeof events) > 0) {
      opened_ = true;
    }
    return opened_;
  }

 private:
  std::string path_;
  int notes_ = -1;
  std::atomic<bool> stop_{false};
  bool opened_ = false;
  std::thread thread_;
};

// A listener on the loopback address that answers every request with 404
// at once and counts the connections made to it: a program that sends no
// request leaves it at 0.
class RequestCounter {
 public:
  RequestCounter() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length),
              0);
    EXPECT_EQ(::listen(listener_, 16), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        ++requests_;
        if (silent_) {
          held_.push_back(client);
          continue;
        }
        // A client that waits for the server to speak first (MySQL's) is
        // answered after a moment.
        char buffer[4096];
        pollfd request{client, POLLIN, 0};
        if (::poll(&request, 1, 1000) > 0) {
          (void)::recv(client, buffer, sizeof buffer, 0);
        }
        const char answer[] =
            "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        (void)::send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
        ::close(client);
      }
    });
  }
  // Silent: each connection is accepted and held, never answered.
  explicit RequestCounter(bool silent) : RequestCounter() { silent_ = silent; }
  ~RequestCounter() {
    stop_ = true;
    thread_.join();
    for (const int client : held_) ::close(client);
    ::close(listener_);
  }
  int port() const { return port_; }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
  }
  // The requests since the last call.
  int Take() { return requests_.exchange(0); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<bool> silent_{false};
  std::vector<int> held_;  // the listener's thread only
  std::thread thread_;
};

// libpq options naming `server` once, and six times over.
std::pair<std::string, std::string> ConnectionsTo(
    const RequestCounter& server) {
  const std::string port = " port=" + std::to_string(server.port());
  std::string many = "host=";
  for (int i = 0; i < 6; ++i) many += (i ? ",127.0.0.1" : "127.0.0.1");
  return {"host=127.0.0.1" + port + " dbname=gis", many + port + " dbname=gis"};
}

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.Sub("Morvane");
    fs::create_directories(root_ + "/Work");
    const std::string activator = temp_.WriteFile(
        "Morvane/bin/Tondrake.Exe",
        "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/../got.tmp\"\n"
        "mv \"$(dirname \"$0\")/../got.tmp\" \"$(dirname \"$0\")/../got\"\n");
    fs::permissions(activator, fs::perms::owner_all);
    store_ = temp_.WriteFile(
        "store.reg",
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n\"Path\"=\"" +
            root_ + "\"\r\n\r\n");
    // Borings 1..5 around (1000, 1000); the graphic is replaced per test.
    temp_.WriteFile("data/borings.geojson",
                    R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "id": 1, "properties": {"bor": "B1"}, "geometry": {"type": "Point", "coordinates": [100, 700]}}]})");
    map_ = WriteMap("LINESTRING (0 0, 10 10, 20 0)");
  }

  // The map with one layer and `line` as its one, selected graphic.
  std::string WriteMap(const std::string& line,
                       const std::string& data = "data/borings.geojson") {
    return temp_.WriteFile(
        "map.json",
        R"({"device": {"width": 1000, "height": 800}, "activeView": "map",
            "focusMap": 0, "maps": [{"name": "Layers",
            "extent": [0, 0, 1000, 800], "layers": [
            {"name": "Borings", "source": ")" +
            data + R"(", "srs": "LOCAL_CS[\"probe grid\",UNIT[\"metre\",1]]"}],
            "graphics": [{"geometry": ")" +
            line + R"(", "selected": true}]}]})");
  }

  ProgramResult Run(const std::vector<std::string>& args,
                    std::map<std::string, std::string> environment = {}) {
    environment.emplace("HOME", temp_.Sub("home"));
    environment.emplace("PATH", "/usr/bin:/bin");
    environment.emplace("LC_ALL", "C");
    ProgramResult result =
        RunProgram(QUARVIK2005_PATH, args, environment, temp_.path().string());
    // A hand-off starts the activator detached: it is waited for, so that
    // it never writes into the next run's folder, nor into one being
    // removed at the test's end.
    if (result.out.find("handed off: ") != std::string::npos ||
        result.out.find("\"handedOff\":true") != std::string::npos) {
      WaitForWholeFile(root_ + "/got");
      fs::remove(root_ + "/got");
    }
    return result;
  }

  // Run on the host under test: the QGIS host in the QgisHost.* run of the
  // suite (QGIS's providers open data through the same GDAL).
  ProgramResult RunOnTestedHost(const std::vector<std::string>& args) {
    std::map<std::string, std::string> environment;
    if (!TestedHost().empty()) environment["QUARVIK2005_HOST"] = TestedHost();
    return Run(args, environment);
  }

  std::vector<std::string> Section(const std::string& distance = "100") {
    return {"section", "--company",  "K",     "--job",
            "J",       "--section",  "S",     "--layer",
            "Borings", "--distance", distance};
  }

  std::string WorkFile() const {
    return TempDir::ReadFile(root_ + "/Work/Quarvik2005.shl");
  }

  TempDir temp_;
  std::string root_;
  std::string store_;
  std::string map_;
};

// Bad input refused before anything runs: exit status 2, one line on
// standard error naming what is wrong, nothing on standard output, nothing
// written, and a FIFO given in place of a file never opened.
struct RefusedCase {
  const char* label;
  std::vector<std::string> args;  // "STORE", "MAP", "TEMP/..." replaced
  std::map<std::string, std::string> environment;
  // Makes what the case needs in the test's folder; returns a FIFO to
  // watch, or "".
  std::function<std::string(TempDir&)> prepare;
  std::string expected_error;
};

class RefusedTest : public ProbeTest,
                    public ::testing::WithParamInterface<RefusedCase> {};

std::string MakeFifo(TempDir& temp, const char* name) {
  const std::string path = temp.Sub(name);
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  return path;
}

// A file of `size` bytes beginning with `head`; the rest is a hole.
std::string MakeLargeFile(TempDir& temp, const char* name,
                          const std::string& head, uintmax_t size) {
  const std::string path = temp.WriteFile(name, head);
  fs::resize_file(path, size);
  return path;
}

TEST_P(RefusedTest, OneLineStatus2NothingWrittenNoFifoOpened) {
  const RefusedCase& c = GetParam();
  const std::string fifo = c.prepare ? c.prepare(temp_) : std::string();
  std::vector<std::string> args;
  for (std::string arg : c.args) {
    if (arg == "STORE") arg = store_;
    if (arg == "MAP") arg = map_;
    if (arg.starts_with("TEMP/")) arg = temp_.Sub(arg.substr(5));
    args.push_back(arg);
  }
  std::unique_ptr<FifoWatch> watch;
  if (!fifo.empty()) watch = std::make_unique<FifoWatch>(fifo);

  const ProgramResult result = Run(args, c.environment);
  if (watch) {
    EXPECT_FALSE(watch->Stop()) << "the FIFO was opened";
  }
  EXPECT_EQ(result.exit_status, 2) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(LineCount(result.err), 1u) << result.err.substr(0, 2000);
  EXPECT_LT(result.err.size(), 700u) << result.err.substr(0, 2000);
  EXPECT_NE(result.err.find(c.expected_error), std::string::npos)
      << result.err.substr(0, 2000);
  EXPECT_FALSE(fs::exists(root_ + "/Work/Quarvik2005.shl"));
}

const std::vector<std::string> kSection = {"section", "--company", "K",
                                           "--job",   "J",         "--section",
                                           "S",       "--layer",   "Borings"};

std::vector<std::string> With(std::vector<std::string> front,
                              const std::vector<std::string>& back = kSection) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

std::string DeepGroups(size_t depth) {
  std::string text = R"({"maps": [{"name": "Layers", "layers": [)";
  for (size_t i = 0; i < depth; ++i) text += R"({"name": "g", "layers": [)";
  for (size_t i = 0; i < depth; ++i) text += "]}";
  return text + "]}]}";
}

// A map whose one layer has `member` ("source": ... or "raster": ...).
std::function<std::string(TempDir&)> MapWithLayer(std::string member) {
  return [member](TempDir& t) {
    t.WriteFile("net.json", R"({"maps": [{"name": "Layers", "layers": [
        {"name": "Remote", )" + member +
                                "}]}]}");
    return std::string();
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTest,
    ::testing::Values(
        RefusedCase{"LocaleOfFourteenLetters",
                    With({"--registry", "STORE", "--map", "MAP", "--locale",
                          "abcdefghijklmn"}),
                    {},
                    nullptr,
                    "unknown locale \"abcdefghijklmn\" (--locale)"},
        RefusedCase{
            "LocaleIcuHasNoDataFor",
            With({"--registry", "STORE", "--map", "MAP", "--locale", "xx_YY"}),
            {},
            nullptr,
            "unknown locale \"xx_YY\""},
        RefusedCase{"LocaleFromTheEnvironment",
                    With({"--registry", "STORE", "--map", "MAP"}),
                    {{"LC_ALL", "abcdefghijklmnop.UTF-8"}},
                    nullptr,
                    "unknown locale \"abcdefghijklmnop.UTF-8\" (named by "
                    "LC_ALL, LC_NUMERIC or LANG)"},
        RefusedCase{"StoreIsDevZero",
                    With({"--registry", "/dev/zero", "--map", "MAP"}),
                    {},
                    nullptr,
                    "settings store /dev/zero is not a regular file"},
        RefusedCase{"StoreIsAFifo",
                    With({"--registry", "TEMP/store.fifo", "--map", "MAP"}),
                    {},
                    [](TempDir& t) { return MakeFifo(t, "store.fifo"); },
                    "store.fifo is not a regular file"},
        RefusedCase{"StoreLargerThanAnyStore",
                    With({"--registry", "TEMP/huge.reg", "--map", "MAP"}),
                    {},
                    [](TempDir& t) {
                      MakeLargeFile(t, "huge.reg",
                                    "Windows Registry Editor Version 5.00\r\n",
                                    uintmax_t{65} << 20);
                      return std::string();
                    },
                    "huge.reg is larger than 64 MB"},
        RefusedCase{"MapIsDevZero",
                    With({"--registry", "STORE", "--map", "/dev/zero"}),
                    {},
                    nullptr,
                    "/dev/zero: is not a regular file"},
        RefusedCase{"MapIsAFifo",
                    With({"--registry", "STORE", "--map", "TEMP/map.fifo"}),
                    {},
                    [](TempDir& t) { return MakeFifo(t, "map.fifo"); },
                    "map.fifo: is not a regular file"},
        RefusedCase{"MapLargerThanAnyMap",
                    With({"--registry", "STORE", "--map", "TEMP/huge.json"}),
                    {},
                    [](TempDir& t) {
                      MakeLargeFile(t, "huge.json", "{", uintmax_t{257} << 20);
                      return std::string();
                    },
                    "huge.json: is larger than 256 MB"},
        RefusedCase{"MapNested200000Deep",
                    With({"--registry", "STORE", "--map", "TEMP/deep.json"}),
                    {},
                    [](TempDir& t) {
                      t.WriteFile("deep.json", DeepGroups(200000));
                      return std::string();
                    },
                    "deep.json: $: nested more than 100 arrays and objects "
                    "deep"},
        RefusedCase{"MapWithAMegabyteOfGeometryText",
                    With({"--registry", "STORE", "--map", "TEMP/long.json"}),
                    {},
                    [](TempDir& t) {
                      t.WriteFile("long.json",
                                  R"({"maps": [{"graphics": [{"geometry": ")" +
                                      std::string(1 << 20, 'X') + R"("}]}]})");
                      return std::string();
                    },
                    "unknown geometry text \"XXX"},
        RefusedCase{"MapWithAMegabyteOfBadJson",
                    With({"--registry", "STORE", "--map", "TEMP/bad.json"}),
                    {},
                    [](TempDir& t) {
                      t.WriteFile("bad.json", "{\"maps\": \"" +
                                                  std::string(1 << 20, 'x') +
                                                  "\x01\"}");
                      return std::string();
                    },
                    "last read: \"\"xxx"},
        RefusedCase{"SaveIntoAFifo",
                    With({"--registry", "STORE", "--map", "MAP", "--save",
                          "TEMP/save.fifo"}),
                    {},
                    [](TempDir& t) { return MakeFifo(t, "save.fifo"); },
                    "save.fifo: is not a regular file"},
        RefusedCase{"SourceOnVsicurl",
                    With({"--registry", "STORE", "--map", "TEMP/net.json"}),
                    {},
                    MapWithLayer(
                        R"("source": "/vsicurl/http://127.0.0.1:9/b.geojson")"),
                    "net.json: $.maps[0].layers[0].source: "
                    "\"/vsicurl/http://127.0.0.1:9/b.geojson\" is on a network "
                    "file system or a URL; give --allow-network to open it"},
        RefusedCase{"SourceIsAUrl",
                    With({"--registry", "STORE", "--map", "TEMP/net.json"}),
                    {},
                    MapWithLayer(R"("source": "HTTPS://127.0.0.1:9/b.json")"),
                    "give --allow-network"},
        RefusedCase{"SourceInAZipOnS3",
                    With({"--registry", "STORE", "--map", "TEMP/net.json"}),
                    {},
                    MapWithLayer(R"("source": "/vsizip//vsis3/bucket/b.zip")"),
                    "give --allow-network"},
        RefusedCase{"RasterOnGoogleCloud",
                    With({"--registry", "STORE", "--map", "TEMP/net.json"}),
                    {},
                    MapWithLayer(R"("raster": "/vsigs/bucket/dem.tif")"),
                    "$.maps[0].layers[0].raster: \"/vsigs/bucket/dem.tif\""},
        RefusedCase{"UnknownCommandOfAHundredKilobytes",
                    {"--registry", "STORE", std::string(100000, 'x')},
                    {},
                    nullptr,
                    "xxx\"... (100000 bytes)"},
        RefusedCase{"OptionValueOfAHundredKilobytes",
                    {"--registry", "STORE", "--extension-state",
                     std::string(100000, '7') + "x", "items"},
                    {},
                    nullptr,
                    "777\"... (100001 bytes)"},
        RefusedCase{"CompanyNotUtf8",
                    {"--registry", "STORE", "--map", "MAP", "section",
                     "--company", "K\xF8ge"},
                    {},
                    nullptr,
                    "--company: the text is not UTF-8"},
        RefusedCase{"SelectionNumberNotUtf8",
                    {"--registry", "STORE", "--map", "MAP", "selection",
                     "--number", "1\xA0"},
                    {},
                    nullptr,
                    "--number: the text is not UTF-8"}),
    [](const auto& info) { return std::string(info.param.label); });

// With --allow-network the reader lets a remote layer through (here one
// that cannot be reached: it loads as not valid); a database connection
// needs no flag.
TEST_F(ProbeTest, NetworkLayersOpenOnlyWhenAllowed) {
  const struct {
    std::string source;
    std::vector<std::string> flag;
  } cases[] = {
      {"/vsicurl/http://127.0.0.1:9/b.geojson", {"--allow-network"}},
      {"PG:host=127.0.0.1 port=9 dbname=none", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string map =
        temp_.WriteFile("net.json", R"({"maps": [{"name": "Layers", "layers": [
            {"name": "Remote", "source": ")" +
                                        c.source + R"("}]}]})");
    std::vector<std::string> args = {"--registry", store_, "--map", map, "-q"};
    args.insert(args.end(), c.flag.begin(), c.flag.end());
    args.push_back("selection");
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exit_status, 3) << result.err;
    EXPECT_EQ(result.err.find("allow-network"), std::string::npos)
        << result.err;
  }
}

// The --save target is checked before the action; a failure to write the
// map afterwards (here a name with no room for the temporary file beside
// it) leaves the hand-off standing and says so with its own status.
TEST_F(ProbeTest, ASaveFailingAfterTheHandOffHasItsOwnStatus) {
  const std::string target = temp_.Sub(std::string(255, 's'));
  const ProgramResult result =
      Run(With({"--registry", store_, "--map", map_, "--save", target}));
  EXPECT_EQ(result.exit_status, 4) << result.err;
  EXPECT_NE(result.out.find("handed off: F6"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("the map cannot be written to"), std::string::npos)
      << result.err;
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_NE(WorkFile().find("</Kalvex>"), std::string::npos);
}

// --save naming a file the hand-off uses (the work file, the activator, the
// store, the map itself) is refused before the action, by the file's
// identity: another letter case, a second hard link, a path through "..".
// Nothing is handed off and the file keeps its bytes. Another file in the
// work folder is an ordinary target.
TEST_F(ProbeTest, ASaveOntoAFileTheHandOffUsesIsRefusedBeforeTheAction) {
  const std::string previous = "previous document\r\n";
  const std::string work_file = root_ + "/Work/Quarvik2005.shl";
  const std::string activator = root_ + "/bin/Tondrake.Exe";
  fs::create_hard_link(store_, temp_.Sub("second-name.reg"));
  fs::create_directories(temp_.Sub("sub"));
  const struct {
    std::string target;
    bool work_file_exists;
    std::string what;     // "" : accepted
    std::string watched;  // the file that must keep its bytes
  } cases[] = {
      {work_file, true, "is Morvane's work file", work_file},
      {work_file, false, "is Morvane's work file", work_file},
      {root_ + "/Work/QUARVIK2005.SHL", true, "is Morvane's work file",
       work_file},
      {root_ + "/Work/quarvik2005.shl", false, "is Morvane's work file",
       work_file},
      {activator, true, "is Morvane's activator", activator},
      {root_ + "/bin/TONDRAKE.EXE", true, "is Morvane's activator", activator},
      {store_, true, "is the settings store", store_},
      {temp_.Sub("second-name.reg"), true, "is the settings store", store_},
      {map_, true, "is the map document", map_},
      {temp_.Sub("sub/../map.json"), true, "is the map document", map_},
      {root_ + "/Work/saved-map.json", true, "", work_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    fs::remove(work_file);
    if (c.work_file_exists)
      temp_.WriteFile("Morvane/Work/Quarvik2005.shl", previous);
    const std::string watched_before =
        fs::exists(c.watched) ? TempDir::ReadFile(c.watched) : "";
    const ProgramResult result =
        Run(With({"--registry", store_, "--map", map_, "--save", c.target}));
    if (c.what.empty()) {
      EXPECT_EQ(result.exit_status, 0) << result.err;
      EXPECT_TRUE(fs::exists(c.target));
      continue;
    }
    EXPECT_EQ(result.exit_status, 2) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quarvik2005: --save " + c.target + ": " + c.what +
                              "; the map is never written over a file the "
                              "action uses\n");
    EXPECT_EQ(fs::exists(c.watched) ? TempDir::ReadFile(c.watched) : "",
              watched_before);
    EXPECT_EQ(fs::exists(work_file), c.work_file_exists);
    EXPECT_FALSE(fs::exists(root_ + "/got")) << "the activator was started";
  }
}

// Input of 130,000 characters, with and without blanks, through each way
// the program echoes it (its own checks, a check deep in a command, the
// library's messages, GDAL's, the layers report): every line printed stays
// short and says how long the input was, in plain output and in JSON.
TEST_F(ProbeTest, EveryEchoOfALongInputIsCut) {
  const std::string run(130000, 'x');
  std::string words;
  while (words.size() < 130000) words += "a ";
  temp_.WriteFile("long.json",
                  R"({"maps": [{"name": "Layers", "layers": [
                      {"name": "B", "source": "/tmp/)" +
                      run + R"("}]}]})");
  const struct {
    const char* label;
    std::vector<std::string> args;  // "STORE", "MAP" replaced
    std::map<std::string, std::string> environment;
    int exit_status;
  } cases[] = {
      {"map path", {"--map", "/tmp/" + run, "layers"}, {}, 2},
      {"map path with blanks", {"--map", "/tmp/" + words, "layers"}, {}, 2},
      {"map path from the environment",
       {"layers"},
       {{"QUARVIK2005_MAP", "/tmp/" + words}},
       2},
      {"store path", {"--registry", "/tmp/" + words, "items"}, {}, 2},
      {"save folder",
       {"--map", "MAP", "--save", "/tmp/" + words + "/m.json", "hotlink", "1",
        "1"},
       {},
       2},
      {"save name",
       {"--map", "MAP", "--save", "/tmp/" + run, "hotlink", "1", "1"},
       {},
       2},
      {"icons folder", {"items", "--icons", "/tmp/" + words}, {}, 2},
      {"layer of a hotlink",
       {"--map", "MAP", "hotlink", "--layer", words, "--fid", "1"},
       {},
       2},
      {"layer source in GDAL's reason",
       {"--map", "TEMP/long.json", "layers"},
       {},
       0},
  };
  for (const auto& c : cases) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (json ? " (JSON)" : ""));
      std::vector<std::string> args;
      if (c.args[0] != "--registry") args = {"--registry", store_};
      if (json) args.push_back("--json");
      for (std::string arg : c.args) {
        if (arg == "MAP") arg = map_;
        if (arg == "TEMP/long.json") arg = temp_.Sub("long.json");
        args.push_back(arg);
      }
      const ProgramResult result = Run(args, c.environment);
      EXPECT_EQ(result.exit_status, c.exit_status) << result.err.substr(0, 500);
      if (json && result.out.starts_with("{\"error\"")) {
        // The error object's message and file are cut.
        const nlohmann::json object = nlohmann::json::parse(result.out);
        EXPECT_LT(object["error"]["message"].get<std::string>().size(), 1000u);
        EXPECT_LT(object["error"]["file"].dump().size(), 1000u);
        EXPECT_NE(result.out.find(" bytes)"), std::string::npos);
      }
      // JSON keeps a report's or an outcome's data whole; what goes to
      // standard error is cut either way.
      size_t longest = 0;
      for (const std::string* text : {&result.out, &result.err}) {
        if (json && text == &result.out) continue;
        size_t start = 0;
        for (size_t end = text->find('\n'); end != std::string::npos;
             start = end + 1, end = text->find('\n', start)) {
          longest = std::max(longest, end - start);
        }
        longest = std::max(longest, text->size() - start);
      }
      EXPECT_LT(longest, 1000u)
          << result.out.substr(0, 1500) << result.err.substr(0, 1500);
      if (!json) {
        EXPECT_NE((result.out + result.err).find(" bytes)"), std::string::npos);
      }
    }
  }
}

// Local files that make a driver fetch what they point at: no request at
// all without --allow-network (the layer is not valid, GDAL's reason says
// why), and the same files do send requests with it, so each case is one
// that reaches the network. The listener counts every connection.
TEST_F(ProbeTest, LocalFilesSendNoRequestWithoutAllowNetwork) {
  RequestCounter server;
  const std::string url = server.Url();
  const std::string curl_vrt =
      "<OGRVRTDataSource><OGRVRTLayer name=\"v\"><SrcDataSource>/vsicurl/" +
      url + "/a.geojson</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>";
  temp_.WriteFile("net/curl.vrt", curl_vrt);
  temp_.WriteFile(
      "net/wfs.vrt",
      "<OGRVRTDataSource><OGRVRTLayer name=\"v\"><SrcDataSource>WFS:" + url +
          "/wfs</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>");
  temp_.WriteFile(
      "net/crs.geojson",
      R"({"type": "FeatureCollection", "crs": {"type": "link", "properties":
          {"href": ")" +
          url + R"(/crs.proj4", "type": "proj4"}}, "features":
          [{"type": "Feature", "properties": {"a": 1}, "geometry":
          {"type": "Point", "coordinates": [1, 2]}}]})");
  const struct {
    const char* label;
    std::string source;
    bool not_valid;  // the layer cannot open without what it fetches
  } cases[] = {
      {"VRT naming a /vsicurl/ source", "net/curl.vrt", true},
      {"VRT naming a WFS service", "net/wfs.vrt", true},
      // Loads without its coordinate system.
      {"GeoJSON whose crs is a link", "net/crs.geojson", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    temp_.WriteFile("net/map.json",
                    R"({"maps": [{"name": "L", "layers": [{"name": "N",
                        "source": ")" +
                        temp_.Sub(c.source) + R"("}]}]})");
    const std::vector<std::string> args = {"--registry", store_, "--map",
                                           temp_.Sub("net/map.json")};
    std::vector<std::string> guarded = args;
    guarded.push_back("layers");
    const ProgramResult refused = RunOnTestedHost(guarded);
    EXPECT_EQ(server.Take(), 0) << refused.out << refused.err;
    EXPECT_EQ(refused.exit_status, 0) << refused.err;
    if (c.not_valid) {
      EXPECT_NE(refused.err.find("is on the network; give --allow-network"),
                std::string::npos)
          << refused.err;
    }
    std::vector<std::string> allowed = args;
    allowed.insert(allowed.end(), {"--allow-network", "-q", "layers"});
    RunOnTestedHost(allowed);
    EXPECT_GT(server.Take(), 0) << "the case sends no request at all";
  }
}

// Sources that would block for ever: a FIFO as the source, a FIFO among a
// folder source's files, a FIFO as a shapefile's table, a VRT naming a
// FIFO, a device. Each is refused where GDAL would open it, at once: the
// FIFO is never opened and the layers report ends.
TEST_F(ProbeTest, SourcesThatWouldBlockAreNeverOpened) {
  fs::create_directories(temp_.Sub("block/folder"));
  fs::create_directories(temp_.Sub("block/shp"));
  temp_.WriteFile("block/v.vrt",
                  "<OGRVRTDataSource><OGRVRTLayer name=\"v\"><SrcDataSource>" +
                      temp_.Sub("block/vrt.fifo") +
                      "</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>");
  const struct {
    const char* label;
    std::string source;
    std::string fifo;      // made before the run and watched
    std::string expected;  // in the report
  } cases[] = {
      {"a FIFO", "block/layer.geojson", "block/layer.geojson",
       "is not a regular file or a folder"},
      {"a FIFO in a folder source", "block/folder", "block/folder/x.shp", ""},
      {"a VRT naming a FIFO", "block/v.vrt", "block/vrt.fifo", ""},
      {"a device", "/dev/zero", "", "/dev/zero is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.fifo.empty()) MakeFifo(temp_, c.fifo.c_str());
    const std::string source =
        c.source.starts_with("/") ? c.source : temp_.Sub(c.source);
    temp_.WriteFile("block/map.json",
                    R"({"maps": [{"name": "L", "layers": [{"name": "B",
                        "source": ")" +
                        source + R"("}]}]})");
    std::unique_ptr<FifoWatch> watch;
    if (!c.fifo.empty()) watch = std::make_unique<FifoWatch>(temp_.Sub(c.fifo));
    const ProgramResult result = Run(
        {"--registry", store_, "--map", temp_.Sub("block/map.json"), "layers"});
    if (watch) {
      EXPECT_FALSE(watch->Stop()) << "the FIFO was opened";
    }
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
  }
}

// Definition queries on layers whose driver hands its filter to SQLite
// (GeoPackage, SQLite) are held to OGR's own grammar, as a database layer's
// are: a subquery reading another table, a recursive common table
// expression, text after a closing parenthesis, a second statement or a
// comment is refused when the map loads; a plain condition loads.
TEST_F(ProbeTest, DefinitionQueriesOnSqliteSourcesAreCheckedByOgr) {
  GDALAllRegister();
  for (const char* driver_name : {"GPKG", "SQLite"}) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name);
    ASSERT_NE(driver, nullptr);
    const std::string file = temp_.Sub(std::string("q.") + driver_name);
    GDALDataset* dataset =
        driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr);
    for (const char* table : {"borings", "secret"}) {
      OGRLayer* layer = dataset->CreateLayer(table, nullptr, wkbPoint);
      OGRFieldDefn depth("depth", OFTInteger);
      ASSERT_EQ(layer->CreateField(&depth), OGRERR_NONE);
      OGRFeature feature(layer->GetLayerDefn());
      feature.SetField("depth", 12);
      OGRPoint point(1, 2);
      feature.SetGeometry(&point);
      ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
    GDALClose(dataset);
    const struct {
      const char* query;
      bool refused;
    } cases[] = {
        {"depth > 10", false},
        {"depth > (SELECT max(depth) FROM secret)", true},
        {"fid IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
         "FROM c) SELECT x FROM c)",
         true},
        {"depth > 1) OR (1 = 1", true},
        {"depth > 1; DELETE FROM secret", true},
        {"depth > 1 -- the rest", true},
        {"depth > 1 /* the rest */", true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(driver_name) + ": " + c.query);
      nlohmann::json map = {{"maps",
                             {{{"name", "L"},
                               {"layers",
                                {{{"name", "B"},
                                  {"source", file},
                                  {"table", "borings"},
                                  {"definitionQuery", c.query}}}}}}}};
      temp_.WriteFile("q.json", map.dump());
      const ProgramResult result =
          Run({"--registry", store_, "--map", temp_.Sub("q.json"), "layers"});
      EXPECT_EQ(result.exit_status, c.refused ? 2 : 0) << result.err;
      if (c.refused) {
        EXPECT_NE(result.err.find("definitionQuery: not a valid attribute "
                                  "filter"),
                  std::string::npos)
            << result.err;
      }
    }
  }
}

// A server that accepts and never answers, named by a map that waits for
// ever (connect_timeout=0) or names many hosts: the connection phase ends
// within its bound and the layer is not valid, or the string is refused
// without a connection at all.
TEST_F(ProbeTest, ADatabaseThatNeverAnswersCannotHoldTheMap) {
  RequestCounter server(/*silent=*/true);
  const auto [host, many] = ConnectionsTo(server);
  const struct {
    const char* label;
    std::string connection;
    std::string reason;
    bool connects;
  } cases[] = {
      {"waits for ever", "PG:" + host + " connect_timeout=0",
       "the database cannot be opened", true},
      {"six hosts", "PG:" + many + " connect_timeout=1",
       "names 6 hosts; at most 5 can be tried within 10 seconds", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    nlohmann::json map = {
        {"maps",
         {{{"name", "L"},
           {"layers",
            {{{"name", "D"}, {"source", c.connection}, {"table", "t"}}}}}}}};
    temp_.WriteFile("db.json", map.dump());
    const ProgramResult result = RunOnTestedHost(
        {"--registry", store_, "--map", temp_.Sub("db.json"), "layers"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
    EXPECT_EQ(server.Take() > 0, c.connects);
  }
}

// A database named inside a local file (a VRT's source, a member of a VRT
// union) is held to the bounds of a layer's own: a connection that would
// wait for ever on a server that never answers gives up within the bound,
// and one naming too many hosts or SQL of its own is not made at all.
TEST_F(ProbeTest, ADatabaseInsideAVrtIsHeldToTheSameBounds) {
  RequestCounter server(/*silent=*/true);
  const auto [host, many] = ConnectionsTo(server);
  auto vrt = [](const std::string& source, const std::string& inside = "") {
    return "<OGRVRTDataSource><OGRVRTLayer name=\"v\"><SrcDataSource>" +
           source + "</SrcDataSource>" + inside +
           "</OGRVRTLayer></OGRVRTDataSource>";
  };
  const struct {
    const char* label;
    std::string vrt;
    bool connects;
  } cases[] = {
      {"waits for ever", vrt("PG:" + host + " connect_timeout=0"), true},
      {"a URI without PG:",
       vrt("postgresql://127.0.0.1:" + std::to_string(server.port()) +
           "/gis?connect_timeout=0"),
       true},
      {"in a union",
       "<OGRVRTDataSource><OGRVRTUnionLayer name=\"u\"><OGRVRTLayer "
       "name=\"a\"><SrcDataSource>PG:" +
           host +
           "</SrcDataSource></OGRVRTLayer></OGRVRTUnionLayer>"
           "</OGRVRTDataSource>",
       true},
      {"six hosts", vrt("PG:" + many + " connect_timeout=1"), false},
      {"SQL of its own",
       vrt("PG:" + host,
           "<OpenOptions><OOI key=\"PRELUDE_STATEMENTS\">DELETE FROM t"
           "</OOI></OpenOptions>"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    temp_.WriteFile("db/v.vrt", c.vrt);
    temp_.WriteFile("db/map.json",
                    R"({"maps": [{"name": "L", "layers": [{"name": "D",
                        "source": ")" +
                        temp_.Sub("db/v.vrt") + R"("}]}]})");
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult result = RunOnTestedHost(
        {"--registry", store_, "--map", temp_.Sub("db/map.json"), "layers"});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(server.Take() > 0, c.connects) << result.out << result.err;
    // Not a timing assertion: a wait for ever would end only at the run's
    // own limit. The bounds let a case take 15 s (the QGIS host opens the
    // layer three times, 5 s each) and a loaded machine adds its start-up
    // to that, so only what no bound explains fails.
    EXPECT_LT(seconds.count(), 300) << result.out;
  }
}

// A VRT whose source is refused or missing is a layer that is not valid,
// said once in the program's own warning with the refusal as its reason:
// GDAL's own "ERROR n:" lines never reach the user beside it.
TEST_F(ProbeTest, ARefusedVrtSourceIsOurWarningAlone) {
  fs::create_directories(temp_.Sub("vrt"));
  MakeFifo(temp_, "vrt/source.fifo");
  const struct {
    const char* label;
    std::string source;
    std::string reason;
  } cases[] = {
      {"a FIFO", temp_.Sub("vrt/source.fifo"),
       "is not a regular file or a folder"},
      {"on the network", "/vsicurl/http://127.0.0.1:9/a.geojson",
       "is on the network; give --allow-network"},
      {"missing", temp_.Sub("vrt/missing.shp"), "Failed to open datasource"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    temp_.WriteFile(
        "vrt/v.vrt",
        "<OGRVRTDataSource><OGRVRTLayer name=\"v\"><SrcDataSource>" + c.source +
            "</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>");
    temp_.WriteFile("vrt/map.json",
                    R"({"maps": [{"name": "L", "layers": [{"name": "V",
                        "source": ")" +
                        temp_.Sub("vrt/v.vrt") + R"("}]}]})");
    const ProgramResult result = Run(
        {"--registry", store_, "--map", temp_.Sub("vrt/map.json"), "layers"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("V (feature, not valid)"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("reason: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("Warning: " + temp_.Sub("vrt/map.json") +
                              ": $.maps[0].layers[0]: layer 'V' is not valid"),
              std::string::npos)
        << result.err;
  }
}

// Drivers that reach a server through connections of their own (MySQL,
// ODBC, SQL Server) are the network: a layer's source or a VRT's naming one
// makes no connection without --allow-network, and does with it.
TEST_F(ProbeTest, ServerDriversMakeNoConnectionWithoutAllowNetwork) {
  RequestCounter server;
  const std::string mysql =
      "MYSQL:gis,host=127.0.0.1,port=" + std::to_string(server.port()) +
      ",user=u";
  temp_.WriteFile("srv/v.vrt",
                  "<OGRVRTDataSource><OGRVRTLayer name=\"v\"><SrcDataSource>" +
                      mysql +
                      "</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>");
  const std::pair<std::string, std::string> cases[] = {
      {mysql, "t"}, {temp_.Sub("srv/v.vrt"), "v"}};
  for (const auto& [source, table] : cases) {
    SCOPED_TRACE(source);
    nlohmann::json map = {
        {"maps",
         {{{"name", "L"},
           {"layers",
            {{{"name", "S"}, {"source", source}, {"table", table}}}}}}}};
    temp_.WriteFile("srv/map.json", map.dump());
    const std::vector<std::string> args = {"--registry", store_, "--map",
                                           temp_.Sub("srv/map.json")};
    std::vector<std::string> guarded = args;
    guarded.push_back("layers");
    const ProgramResult refused = Run(guarded);
    EXPECT_EQ(refused.exit_status, 0) << refused.err;
    EXPECT_EQ(server.Take(), 0) << refused.out;
    EXPECT_NE((refused.out + refused.err)
                  .find("(a MySQL server) is on the network; give "
                        "--allow-network"),
              std::string::npos)
        << refused.out << refused.err;
    std::vector<std::string> allowed = args;
    allowed.insert(allowed.end(), {"--allow-network", "-q", "layers"});
    Run(allowed);
    EXPECT_GT(server.Take(), 0) << "the case makes no connection at all";
  }
}

TEST_F(ProbeTest, TheDefaultLocaleIsRefusedOnlyWhenIcuDoesNotKnowIt) {
  for (const char* locale : {"C", "POSIX", "C.UTF-8", "da_DK.UTF-8@euro",
                             "en_US", "de_CH", "sr_Latn_RS"}) {
    SCOPED_TRACE(locale);
    const ProgramResult result =
        Run(With({"--registry", store_, "--map", map_}), {{"LC_ALL", locale}});
    EXPECT_EQ(result.exit_status, 0) << result.err;
  }
}

TEST_F(ProbeTest, ALineNearTheEndOfTheDoubleRangeEndsOnTheErrorPath) {
  for (const char* line : {"LINESTRING (-1e308 -1e308, 1e308 1e308)",
                           "LINESTRING (1 1, 2e150 5)"}) {
    SCOPED_TRACE(line);
    WriteMap(line);
    const ProgramResult result =
        Run(With({"--registry", store_, "--map", map_}));
    EXPECT_EQ(result.exit_status, 3) << result.err;
    EXPECT_NE(result.out.find("message: The geometry has a coordinate outside "
                              "the range a buffer can be computed for"),
              std::string::npos)
        << result.out;
    EXPECT_FALSE(fs::exists(root_ + "/Work/Quarvik2005.shl"));
  }
  // Far out, but within the range: the section is handed off.
  WriteMap("LINESTRING (1e100 1e100, 1.5e100 1e100)");
  EXPECT_EQ(Run(With({"--registry", store_, "--map", map_})).exit_status, 0);
}

// The zigzag of the probe: 2,000 vertices 0.1 apart, 1 high, buffered by 10.
// The borings lie in a grid around it, some just inside and some just
// outside the distance; exactly those inside the outline drawn are selected.
TEST_F(ProbeTest, ADenseZigzagSelectsExactlyWhatLiesInsideItsOutline) {
  std::string line = "LINESTRING (";
  for (int i = 0; i < 2000; ++i) {
    line += (i ? ", " : "") + std::to_string(1000 + i * 0.1) + " " +
            std::to_string(1000 + i % 2);
  }
  line += ")";
  std::string features;
  std::vector<std::pair<double, double>> points;
  for (double x :
       {985.0, 989.0, 990.6, 1000.0, 1050.0, 1100.0, 1199.9, 1209.3, 1211.0}) {
    for (double y :
         {985.0, 989.0, 990.6, 995.0, 1000.5, 1006.0, 1010.4, 1012.0}) {
      points.push_back({x, y});
      features += std::string(features.empty() ? "" : ",") +
                  R"({"type": "Feature", "id": )" +
                  std::to_string(points.size()) +
                  R"(, "properties": {"bor": "B"}, "geometry": {"type":
                  "Point", "coordinates": [)" +
                  std::to_string(x) + ", " + std::to_string(y) + "]}}";
    }
  }
  temp_.WriteFile(
      "data/grid.geojson",
      R"({"type": "FeatureCollection", "features": [)" + features + "]}");
  WriteMap(line, "data/grid.geojson");

  const ProgramResult result = Run(With(
      {"--registry", store_, "--map", map_, "--save", temp_.Sub("saved.json")},
      Section("10")));
  ASSERT_EQ(result.exit_status, 0) << result.err << result.out;

  const nlohmann::json saved =
      nlohmann::json::parse(TempDir::ReadFile(temp_.Sub("saved.json")));
  const auto& graphics = saved["maps"][0]["graphics"];
  ASSERT_EQ(graphics.size(), 2u);
  OGRGeometry* parsed = nullptr;
  const std::string wkt = graphics[1]["geometry"];
  ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &parsed),
            OGRERR_NONE);
  std::unique_ptr<OGRGeometry> outline(parsed);

  std::set<int64_t> inside;
  size_t near_line = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    OGRPoint point(points[i].first, points[i].second);
    if (outline->Contains(&point)) inside.insert(static_cast<int64_t>(i + 1));
    // Within 9.5 of the zigzag's band [1000, 1199.9] x [1000, 1001]: inside
    // by any buffer; beyond 10.5 of it: outside.
    const double dx =
        std::max({1000.0 - points[i].first, 0.0, points[i].first - 1199.9});
    const double dy =
        std::max({1000.0 - points[i].second, 0.0, points[i].second - 1001.0});
    const double distance = std::hypot(dx, dy);
    if (distance < 9.5) {
      EXPECT_TRUE(inside.count(static_cast<int64_t>(i + 1)))
          << points[i].first << " " << points[i].second;
      ++near_line;
    } else if (distance > 10.5) {
      EXPECT_FALSE(inside.count(static_cast<int64_t>(i + 1)))
          << points[i].first << " " << points[i].second;
    }
  }
  EXPECT_GT(near_line, 10u);
  std::set<int64_t> selected;
  for (const auto& id : saved["maps"][0]["layers"][0]["selection"]) {
    selected.insert(id.get<int64_t>());
  }
  EXPECT_EQ(selected, inside);
  EXPECT_NE(WorkFile().find(" <aco project=\"J\" align=\"S\" stat=\"1999\" "),
            std::string::npos);
}

// A FIFO in place of a layer parameter file: the read fails at once with the
// parameter reader's two-line message, printed on one line, kept as it is
// in JSON.
TEST_F(ProbeTest, AFifoAsParameterFileIsAReadErrorOnOneLine) {
  const std::string fifo = MakeFifo(temp_, "data/Borings.lqp");
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    FifoWatch watch(fifo);
    std::vector<std::string> args = {"--registry", store_, "--map", map_};
    if (json) args.push_back("--json");
    args.insert(args.end(), {"hotlink", "85", "85"});
    const ProgramResult result = Run(args);
    EXPECT_FALSE(watch.Stop()) << "the FIFO was opened";
    EXPECT_EQ(result.exit_status, 3) << result.err;
    if (json) {
      const nlohmann::json object = nlohmann::json::parse(result.out);
      EXPECT_EQ(object["messages"],
                nlohmann::json::array(
                    {"Fejl i ReadLQPParameter\r\nPath/File access error"}));
    } else {
      EXPECT_EQ(result.out,
                "message: Fejl i ReadLQPParameter\\nPath/File access error\n"
                "status: Nothing found.\n");
    }
  }
}

}  // namespace
}  // namespace quarvik::testing

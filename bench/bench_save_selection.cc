// SPDX-License-Identifier: MIT
// Save-selection of large selections. The save streams its document: each
// feature is read just before its record line is written, so its time stays
// close to OGR's own read of the same features, and its memory does not grow
// with the number of features.
//
// BM_SaveSelection    one save of every feature of a GeoPackage layer
// BM_OgrRead          OGR reading the same features and their three values
// BM_PeakMemory       in a fresh process that has loaded the map: its resident
//                     memory before the save and the peak during it
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_folder.h"
#include "hand_off/install.h"
#include "host/host.h"
#include "map_host/map_session.h"
#include "platform/posix/posix_env.h"
#include "point_data.h"
#include "selection/insert_selection.h"

extern char** environ;

namespace quarvik::bench {
namespace {

constexpr std::string_view kProbeFlag = "--selection-rss-probe";

std::string PointsName(int64_t count) {
  return "points-" + std::to_string(count) + ".gpkg";
}
std::string MapName(int64_t count) {
  return "map-" + std::to_string(count) + ".json";
}

// The map of one layer with every one of its `count` features selected.
std::string MapText(int64_t count) {
  std::string text = R"({"maps": [{"extent": [0, 0, 100000, 100000], )"
                     R"("layers": [{"name": "Borings", "source": ")" +
                     PointsName(count) + R"(", "selection": [)";
  for (int64_t id = 1; id <= count; ++id) {
    if (id > 1) text += ',';
    text += std::to_string(id);
  }
  text += "]}]}]}";
  return text;
}

// The data sets, written once per size, and an install root without the
// activator program (so no process is started; the document is complete).
class SaveData {
 public:
  SaveData() { std::filesystem::create_directories(folder_.Sub("root/Work")); }
  static SaveData& Get() {
    static SaveData data;
    return data;
  }
  const BenchFolder& folder() const { return folder_; }

  void Prepare(int64_t count) {
    if (!prepared_.emplace(count, true).second) return;
    PointDataOptions options;
    options.count = count;
    WritePoints(folder_.Sub(PointsName(count)), options);
    std::ofstream(folder_.Sub(MapName(count))) << MapText(count);
  }

 private:
  BenchFolder folder_;
  std::map<int64_t, bool> prepared_;
};

std::unique_ptr<platform::Env> QuietEnv(std::vector<std::string>* messages) {
  platform::PosixEnvOptions options;
  options.message_box = [messages](std::string_view text) {
    messages->emplace_back(text);
  };
  return platform::NewPosixEnv(std::move(options));
}

hand_off::InstallLocation LocationIn(const std::string& root) {
  return {root, root + "\\Work\\Quarvik2005.shl"};
}

// One save; false (with the message) unless the document was completed.
bool SaveOnce(platform::Env& env, std::vector<std::string>& messages,
              hand_off::InstallLocation& location,
              map_host::MapSession& session, std::string* error) {
  messages.clear();
  hand_off::ActionContext context{&env, location};
  selection::InsertSelection(context, session.Application(), "900");
  const std::string expected =
      "Could not find program Tondrake: " + location.install_root +
      "\\bin\\Tondrake.Exe";
  if (messages.size() == 1 && messages[0] == expected) return true;
  *error = messages.empty() ? "no message" : messages[0];
  return false;
}

void BM_SaveSelection(benchmark::State& state) {
  const int64_t count = state.range(0);
  SaveData& data = SaveData::Get();
  data.Prepare(count);
  auto session = map_host::MapSession::Load(data.folder().Sub(MapName(count)));
  std::vector<std::string> messages;
  auto env = QuietEnv(&messages);
  auto location = LocationIn(data.folder().Sub("root"));
  for (auto _ : state) {
    std::string error;
    if (!SaveOnce(*env, messages, location, *session, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  const auto bytes = std::filesystem::file_size(
      data.folder().Sub("root/Work/Quarvik2005.shl"));
  state.counters["features/s"] =
      benchmark::Counter(static_cast<double>(count),
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_OgrRead(benchmark::State& state) {
  const int64_t count = state.range(0);
  SaveData& data = SaveData::Get();
  data.Prepare(count);
  GDALAllRegister();
  const std::string path = data.folder().Sub(PointsName(count));
  for (auto _ : state) {
    GDALDatasetUniquePtr dataset(
        GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                          nullptr, nullptr, nullptr));
    OGRLayer* layer = dataset->GetLayer(0);
    const OGRFeatureDefn* definition = layer->GetLayerDefn();
    const int com = definition->GetFieldIndex("com");
    const int job = definition->GetFieldIndex("job");
    const int bor = definition->GetFieldIndex("bor");
    size_t characters = 0;
    for (auto& feature : *layer) {
      characters += std::string_view(feature->GetFieldAsString(com)).size() +
                    std::string_view(feature->GetFieldAsString(job)).size() +
                    std::string_view(feature->GetFieldAsString(bor)).size();
    }
    benchmark::DoNotOptimize(characters);
  }
  state.counters["features/s"] =
      benchmark::Counter(static_cast<double>(count),
                         benchmark::Counter::kIsIterationInvariantRate);
}

// A line "Name:   1234 kB" of /proc/self/status, in kilobytes; -1 if absent.
long StatusKilobytes(std::string_view name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(name) && line.size() > name.size() &&
        line[name.size()] == ':') {
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

struct Probe {
  double resident_after_load_mb = -1;  // before the save
  double peak_during_save_mb = -1;     // the highest resident size while
                                       // saving
};

// Runs a fresh process of this program that loads the map of `count`
// features, resets its peak resident size and saves once.
Probe ProbeSave(int64_t count) {
  SaveData& data = SaveData::Get();
  const std::string out = data.folder().Sub("probe.txt");
  std::vector<std::string> words = {"/proc/self/exe", std::string(kProbeFlag),
                                    data.folder().Sub(MapName(count)),
                                    data.folder().Sub("root")};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) ==
      0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  Probe probe;
  if (status != 0) return probe;
  std::ifstream in(out);
  long resident = -1, peak = -1;
  in >> resident >> peak;
  if (resident < 0 || peak < 0) return probe;
  probe.resident_after_load_mb = static_cast<double>(resident) / 1024.0;
  probe.peak_during_save_mb = static_cast<double>(peak) / 1024.0;
  return probe;
}

void BM_PeakMemory(benchmark::State& state) {
  const int64_t count = state.range(0);
  SaveData::Get().Prepare(count);
  Probe probe;
  for (auto _ : state) probe = ProbeSave(count);
  if (probe.peak_during_save_mb < 0) {
    state.SkipWithError("the probe process failed");
    return;
  }
  state.counters["resident_after_load_MB"] = probe.resident_after_load_mb;
  state.counters["peak_during_save_MB"] = probe.peak_during_save_mb;
  state.counters["save_extra_MB"] =
      probe.peak_during_save_mb - probe.resident_after_load_mb;
}

// The probe: loads the map, resets the peak resident size (Linux: "5" to
// /proc/self/clear_refs), saves once, and prints the resident size before
// and the peak during the save, in kilobytes.
int RunProbe(const std::string& map_path, const std::string& root) {
  auto session = map_host::MapSession::Load(map_path);
  std::vector<std::string> messages;
  auto env = QuietEnv(&messages);
  auto location = LocationIn(root);
  if (!(std::ofstream("/proc/self/clear_refs") << "5")) {
    std::fprintf(stderr, "cannot reset the peak resident size\n");
    return 1;
  }
  const long resident = StatusKilobytes("VmRSS");
  std::string error;
  if (!SaveOnce(*env, messages, location, *session, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%ld %ld\n", resident, StatusKilobytes("VmHWM"));
  return 0;
}

BENCHMARK(BM_SaveSelection)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OgrRead)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PeakMemory)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace quarvik::bench

int main(int argc, char** argv) {
  if (argc == 4 && argv[1] == quarvik::bench::kProbeFlag) {
    return quarvik::bench::RunProbe(argv[2], argv[3]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

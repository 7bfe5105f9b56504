// SPDX-License-Identifier: MIT
// One hotlink press on a map of 20 point layers of 100,000 features each, as
// the tool runs it: circle, layer walk with parameter files, one spatial
// search per candidate layer, the document and the (recorded) activator.
//
//   BM_PressFirstLayerAccepted: the top layer has a feature under the press.
//   BM_PressEveryLayerRejected: every layer finds a feature but its template
//     names a field the data lacks, so all 20 layers are searched and read.
//   BM_PressNothingUnderIt:     the press lies outside the data; 20 searches
//     that find nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_folder.h"
#include "hand_off/install.h"
#include "host/host.h"
#include "hotlink/hotlink_action.h"
#include "map_host/map_session.h"
#include "platform/test_env.h"
#include "point_data.h"

namespace quarvik::bench {
namespace {

constexpr int kLayers = 20;
constexpr int64_t kPoints = 100000;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string LayerName(const char* prefix, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d", prefix, index);
  return name;
}

struct HotlinkData {
  BenchFolder folder;
  platform::TestEnv env;
  hand_off::ActionContext context{&env, {}};
  hand_off::InstallLocation& location = context.location;
  std::unique_ptr<map_host::MapSession> accepting;
  std::unique_ptr<map_host::MapSession> rejecting;

  HotlinkData() {
    std::filesystem::create_directories(folder.Sub("root/Work"));
    std::filesystem::create_directories(folder.Sub("root/bin"));
    WriteText(folder.Sub("root/bin/Tondrake.Exe"), "");
    location.install_root = folder.Sub("root");
    location.work_file_path =
        location.install_root + std::string(hand_off::kWorkFileTail);

    std::string accepting_layers, rejecting_layers;
    for (int i = 0; i < kLayers; ++i) {
      PointDataOptions options;
      options.count = kPoints;
      options.seed = 2005 + static_cast<uint64_t>(i);
      const std::string source = LayerName("points", i) + ".gpkg";
      WritePoints(folder.Sub(source), options);
      const std::string accepted = LayerName("Borings", i);
      const std::string rejected = LayerName("Rejected", i);
      WriteText(
          folder.Sub(accepted + ".lqp"),
          "SQLDetail=\"BOR='&BOR' AND DEPTH=&DEPTH\"\r\nDB=\"JUPITER\"\r\n"
          "FormPage=\"198\"\r\nFormRelation=\"1301\"\r\n");
      WriteText(folder.Sub(rejected + ".lqp"),
                "SQLDetail=\"BOR='&BOR' AND X=&NOSUCHFIELD\"\r\n");
      const std::string comma = i > 0 ? ", " : "";
      accepting_layers += comma + "{\"name\": \"" + accepted +
                          "\", \"source\": \"" + source + "\"}";
      rejecting_layers += comma + "{\"name\": \"" + rejected +
                          "\", \"source\": \"" + source + "\"}";
    }
    accepting = LoadMap(accepting_layers);
    rejecting = LoadMap(rejecting_layers);
  }

  std::unique_ptr<map_host::MapSession> LoadMap(const std::string& layers) {
    // 1000 pixels over 100,000 units: a radius of 500 units, about eight
    // points of each layer under a press.
    return map_host::MapSession::LoadFromText(
        R"({"device": {"width": 1000, "height": 1000}, "maps": [{"extent":
            [0, 0, 100000, 100000], "layers": [)" +
            layers + "]}]}",
        folder.Sub(""), "bench.json");
  }
};

HotlinkData& Data() {
  static HotlinkData data;
  return data;
}

hotlink::HotlinkTarget TargetOf(map_host::MapSession& session) {
  hotlink::HotlinkTarget target;
  target.document =
      host::QueryHost<host::IMxDocument>(session.Application()->Document());
  target.map = target.document->FocusMap();
  return target;
}

void Press(benchmark::State& state, map_host::MapSession& session, int32_t x,
           int32_t y, const std::string& expected_status) {
  auto& data = Data();
  const std::shared_ptr<host::IApplication> application = session.Application();
  const hotlink::HotlinkTarget target = TargetOf(session);
  for (auto _ : state) {
    hotlink::OnMouseDown(data.context, application, target, 1, 0, x, y);
  }
  const std::string status = application->StatusMessage(0);
  if (status.rfind(expected_status, 0) != 0 || !data.env.messages().empty()) {
    state.SkipWithError(("unexpected outcome: " + status).c_str());
  }
}

void BM_PressFirstLayerAccepted(benchmark::State& state) {
  Press(state, *Data().accepting, 485, 485, "Found something in layer");
}

void BM_PressEveryLayerRejected(benchmark::State& state) {
  Press(state, *Data().rejecting, 485, 485, "Nothing found.");
}

void BM_PressNothingUnderIt(benchmark::State& state) {
  // Pixel (2000, 2000) lies far outside the data's extent.
  Press(state, *Data().accepting, 2000, 2000, "Nothing found.");
}

BENCHMARK(BM_PressFirstLayerAccepted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressEveryLayerRejected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressNothingUnderIt)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quarvik::bench

BENCHMARK_MAIN();

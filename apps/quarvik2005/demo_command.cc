// SPDX-License-Identifier: MIT
// quarvik2005 demo: a fresh sandbox (an install root whose activator is the
// sample receiver, a store naming that root, a copy of the sample map), then
// the three actions, each as its own host session exactly as the action
// subcommands run them, and after each hand-off what reached the receiver.
// With --postgis the sample map's layers come from the sample database (the
// service "quarvik2005"; scripts/postgis.sh makes one).
//
// Exit status: 0 when all three actions handed off and the receiver accepted
// each document; otherwise the first action's status that is not 0, or 1
// when the receiver refused a document or did not report in time.
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "action_session.h"
#include "command_line.h"
#include "commands.h"
#include "host/dialog.h"
#include "host/dialog_controls.h"
#include "json_output.h"
#include "library/classes.h"
#include "library/interfaces.h"
#include "map_host/map_session.h"

namespace quarvik::cli {
namespace {

namespace fs = std::filesystem;

// The press on the sample map: 15 pixels on, it is boring B-104 (553000,
// 6204000) on the 1000 x 800 window over the 10 x 8 km extent.
constexpr int32_t kPressX = 285;
constexpr int32_t kPressY = 385;
// The section along the sample map's selected line.
constexpr char kCompany[] = "N\xC3\xB8rre Geoteknik";
constexpr char kJob[] = "J-2005-17";
constexpr char kSection[] = "A1";
constexpr char kLayer[] = "Borings";
// How long one hand-off may take to reach the receiver's log: the wait
// ends as soon as the report is there, and a busy machine may take many
// seconds to start the receiver.
constexpr auto kReceiverWait = std::chrono::seconds(60);

struct Sandbox {
  fs::path folder;
  fs::path install_root;
  fs::path store;
  fs::path map;
  fs::path log;
};

// The sample receiver: beside this program when installed together, else
// where the build put it.
fs::path ReceiverProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path beside = self.parent_path() / "quarvik_receiver";
    if (fs::is_regular_file(beside, error)) return beside;
  }
#ifdef QUARVIK_RECEIVER_PROGRAM
  if (fs::is_regular_file(QUARVIK_RECEIVER_PROGRAM, error)) {
    return QUARVIK_RECEIVER_PROGRAM;
  }
#endif
  throw BadInput(
      "the sample receiver quarvik_receiver is neither beside this program "
      "nor where it was built; build the target quarvik_receiver");
}

// The bundled sample map: installed beside the program's share folder, else
// where the sources are.
std::string SampleMapPath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = self.parent_path().parent_path() / "share" /
                               "quarvik2005" / "demo" / "map.json";
    if (fs::is_regular_file(installed, error)) return installed.string();
  }
#ifdef QUARVIK_SAMPLE_MAP
  if (fs::is_regular_file(QUARVIK_SAMPLE_MAP, error)) {
    return QUARVIK_SAMPLE_MAP;
  }
#endif
  throw BadInput(
      "the sample map is neither installed (share/quarvik2005/demo) nor in "
      "the sources",
      "sandbox");
}

// A text value of a regedit export: backslashes and quotes escaped.
std::string RegText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The sample map whose layers come from the sample database: beside the
// sample map.
constexpr char kPostgisSampleMap[] = "map-postgis.json";

Sandbox MakeSandbox(const std::string& sample_map,
                    const std::string& map_name) {
  std::error_code error;
  std::string pattern =
      (fs::temp_directory_path(error) / "quarvik2005-demo-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) {
    throw BadInput("cannot make a sandbox folder in the temporary folder",
                   "sandbox");
  }
  Sandbox sandbox;
  sandbox.folder = pattern;
  sandbox.install_root = sandbox.folder / "Quarvik2005";
  sandbox.store = sandbox.folder / "registry.reg";
  sandbox.log = sandbox.install_root / "Received" / "receiver.log";
  try {
    fs::create_directories(sandbox.install_root / "Work");
    fs::create_directories(sandbox.install_root / "bin");
    fs::copy_file(ReceiverProgram(),
                  sandbox.install_root / "bin" / "Tondrake.Exe");

    std::ofstream store(sandbox.store, std::ios::binary);
    store << "Windows Registry Editor Version 5.00\r\n\r\n"
             "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
             "\"Path\"=\""
          << RegText(sandbox.install_root.string()) << "\"\r\n";
    store.close();
    if (!store) {
      throw BadInput("cannot write " + sandbox.store.string(), "sandbox",
                     sandbox.store.string());
    }

    // The whole sample folder: the map document, its data and the layer
    // parameter files, all relative to the map.
    const fs::path sample(sample_map);
    fs::copy(sample.parent_path(), sandbox.folder / "map",
             fs::copy_options::recursive);
    sandbox.map = sandbox.folder / "map" / map_name;
  } catch (const fs::filesystem_error& failure) {
    throw BadInput("cannot set up the sandbox " + sandbox.folder.string() +
                       ": " + failure.what(),
                   "sandbox", sandbox.folder.string());
  }
  return sandbox;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The receiver's report number `number` (1-based) from its log, once the log
// holds it completely; nullopt when it does not arrive in time. Each report
// begins with a line "request NNNN: " and ends with an empty line.
std::optional<std::string> WaitForReport(const fs::path& log, int number) {
  const auto deadline = std::chrono::steady_clock::now() + kReceiverWait;
  for (;;) {
    const std::string text = ReadWhole(log);
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
      if (text.compare(at, 8, "request ") == 0) starts.push_back(at);
      const size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (static_cast<int>(starts.size()) >= number) {
      const size_t begin = starts[number - 1];
      const size_t end = text.find("\n\n", begin);
      if (end != std::string::npos) {
        return text.substr(begin, end + 1 - begin);
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool Accepted(const std::string& report) {
  const std::string last = "  accepted\n";
  return report.size() >= last.size() &&
         report.compare(report.size() - last.size(), last.size(), last) == 0;
}

struct DemoAction {
  std::string title;
  std::string_view prog_id;
  ActionStep step;
};

std::vector<DemoAction> DemoActions() {
  return {
      {"Hotlink: the hotlink tool, a press at pixel (" +
           std::to_string(kPressX) + ", " + std::to_string(kPressY) +
           ") on boring B-104",
       library::kProgIdExtMorvaneHotlink,
       [](ActionContext& session) {
         session.ItemAs<library::ITool>()->OnMouseDown(1, 0, kPressX, kPressY);
       }},
      {std::string("Section from line: the selected line, company ") +
           kCompany + ", job " + kJob + ", section " + kSection + ", layer " +
           kLayer + ", distance 100",
       library::kProgIdExtSelectByLine,
       [](ActionContext& session) {
         host::DialogModel& dialog =
             session.ItemAs<host::IDialogCommand>()->Dialog();
         dialog.SetText(host::section_dialog::kCompanyBox, kCompany);
         dialog.SetText(host::section_dialog::kJobBox, kJob);
         dialog.SetText(host::section_dialog::kSectionBox, kSection);
         const std::vector<std::string> layers =
             dialog.ListItems(host::section_dialog::kLayerList);
         for (size_t i = 0; i < layers.size(); ++i) {
           if (layers[i] == kLayer) {
             dialog.SetListIndex(host::section_dialog::kLayerList,
                                 static_cast<int32_t>(i));
             break;
           }
         }
         dialog.Click(host::section_dialog::kOkButton);
       }},
      {"Save selection: the three selected borings as selection 900",
       library::kProgIdExtInsertSelection,
       [](ActionContext& session) {
         session.ItemAs<host::IDialogCommand>()->Dialog().Click(
             host::selection_dialog::kSaveButton);
       }},
  };
}

// Raises BadInput, with GDAL's reason and how to get a database, when a
// layer of the sandbox's map does not open.
void CheckSampleDatabase(const Sandbox& sandbox) {
  std::unique_ptr<map_host::MapSession> map;
  try {
    map = map_host::MapSession::Load(sandbox.map.string());
  } catch (const map_host::MapDocumentError& bad) {
    throw BadInput(bad.what());
  }
  if (map->Warnings().empty()) return;
  std::error_code ignored;
  fs::remove_all(sandbox.folder, ignored);
  throw BadInput(
      "demo --postgis: " + map->Warnings().front() +
      ". It needs the sample database as the service \"quarvik2005\": "
      "`bash scripts/postgis.sh demo` makes one for the run, or "
      "`scripts/postgis.sh start DIR && scripts/postgis.sh load DIR` and "
      "PGSERVICEFILE=DIR/pg_service.conf");
}

int RunDemo(const GlobalOptions& given, bool postgis) {
  const char* map_variable = std::getenv("QUARVIK2005_MAP");
  const bool map_given =
      !given.map_path.empty() &&
      (map_variable == nullptr || given.map_path != map_variable);
  if (map_given || !given.registry_path.empty() || !given.save_path.empty()) {
    throw BadInput(
        "demo makes its own map and store: --map, --registry and --save do "
        "not apply");
  }
  const std::string sample_map = SampleMapPath();
  const Sandbox sandbox = MakeSandbox(
      sample_map, postgis ? std::string(kPostgisSampleMap)
                          : fs::path(sample_map).filename().string());
  if (postgis) CheckSampleDatabase(sandbox);
  GlobalOptions options = given;
  options.map_path = sandbox.map.string();
  options.registry_path = sandbox.store.string();
  // The receiver writes its reports to its log only; they are shown here in
  // order, after each action's own output.
  setenv("QUARVIK_RECEIVER_QUIET", "1", 1);

  if (options.json) {
    PrintJsonLine({{"sandbox", sandbox.folder.string()},
                   {"installRoot", sandbox.install_root.string()},
                   {"store", sandbox.store.string()},
                   {"map", sandbox.map.string()}});
  } else {
    std::cout << "Sandbox " << sandbox.folder.string() << "\n"
              << "  install root " << sandbox.install_root.string()
              << " (Work/, and bin/Tondrake.Exe: the sample receiver)\n"
              << "  store        " << sandbox.store.string()
              << " (HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005, Path)\n"
              << "  map          " << sandbox.map.string()
              << " (a copy of the sample map)\n";
  }

  int status = kExitHandedOff;
  int handed_off = 0;
  int step = 0;
  for (const DemoAction& action : DemoActions()) {
    ++step;
    if (!options.json) {
      std::cout << "\n" << step << ". " << action.title << "\n" << std::flush;
    }
    ActionOutcome outcome;
    const int action_status =
        RunAction(options, action.prog_id, action.step, &outcome);
    if (action_status != kExitHandedOff) {
      if (status == kExitHandedOff) status = action_status;
      continue;
    }
    const std::optional<std::string> report =
        WaitForReport(sandbox.log, ++handed_off);
    const bool accepted = report && Accepted(*report);
    if (!accepted && status == kExitHandedOff) status = kExitMemberFailed;
    if (options.json) {
      PrintJsonLine(
          {{"received", report ? nlohmann::ordered_json(*report) : nullptr},
           {"accepted", accepted}});
    } else if (report) {
      std::cout << *report;
    } else {
      std::cout << "the receiver did not report within "
                << kReceiverWait.count()
                << " s (its log: " << sandbox.log.string() << ")\n";
    }
  }
  if (!options.json) {
    std::cout << "\nThe sandbox stays for a look: the received documents are "
                 "in "
              << (sandbox.install_root / "Received").string() << "\n";
  }
  std::cout.flush();
  return status;
}

}  // namespace

void AddDemoCommand(CommandLine& cli) {
  auto postgis = std::make_shared<bool>(false);
  CLI::App* demo =
      cli.Add("demo",
              "a fresh sandbox: install root, store, sample map; runs all "
              "three actions and shows what reached the receiver",
              [&cli, postgis] { return RunDemo(cli.options(), *postgis); });
  demo->add_flag("--postgis", *postgis,
                 "the sample map on the sample database (the service "
                 "\"quarvik2005\", made by scripts/postgis.sh)");
}

}  // namespace quarvik::cli

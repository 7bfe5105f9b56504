// SPDX-License-Identifier: MIT
#include "action_suite.h"

#include <filesystem>
#include <fstream>

#include "hand_off/xml_check.h"
#include "support/temp_dir.h"

namespace quarvik::actions {

// Builds the sandbox environment, action context and host that the suites share, and gives them
// helpers to open a scene, write input files, inject a fault and compare the work file and
// recorded process starts afterwards. NewScene and WriteParameters name the same data folder,
// which the constructor creates, and must go on agreeing on it. Open has to come before FocusMap,
// which goes through application_.
ActionSuite::ActionSuite()
    : env_(sandbox_.NewEnv()),
      context_{env_.get(), sandbox_.Location()},
      host_(contract::MakeContractHost()) {
  sandbox_.InstallArgumentEcho();
  std::filesystem::create_directories(sandbox_.temp().path() / "data");
}

ActionSuite::~ActionSuite() {
  // The application is released before its host is closed, the same order as when Open replaces a
  // scene.
  application_.reset();
  host_->Close();
}

contract::Scene ActionSuite::NewScene(
    std::vector<contract::SceneLayer> layers) {
  contract::Scene scene;
  scene.data_folder = sandbox_.temp().Sub("data");
  scene.device_width = 1000;
  scene.device_height = 800;
  scene.extent = {0, 0, 1000, 800};
  scene.layers = std::move(layers);
  return scene;
}

void ActionSuite::Open(const contract::Scene& scene) {
  if (application_) {
    application_.reset();
    host_->Close();
  }
  application_ = host_->Open(scene);
}

std::shared_ptr<host::IMap> ActionSuite::FocusMap() const {
  return host::QueryHost<host::IMxDocument>(application_->Document())
      ->FocusMap();
}

void ActionSuite::WriteParameters(std::string_view layer,
                                  std::string_view bytes) {
  sandbox_.temp().WriteFile("data/" + std::string(layer) + ".lqp", bytes);
}

void ActionSuite::UseDecimalComma() {
  platform::RegionalSettings danish;
  danish.decimal_separator = ",";
  danish.group_separator = ".";
  danish.short_date_pattern = "dd-MM-yyyy";
  env_->set_regional(danish);
}

void ActionSuite::Arm(const std::optional<cases::Fault>& fault) {
  // A case without a fault arms nothing, so table rows can pass their optional field straight
  // through.
  if (!fault) return;
  env_->FailOn(fault->operation, fault->number, fault->nth, false,
               fault->path_contains);
}

void ActionSuite::WriteWorkFile(std::string_view bytes) {
  std::ofstream out(sandbox_.NativeWorkFile(), std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << sandbox_.NativeWorkFile();
}

std::string ActionSuite::WorkFile() const {
  return testing::TempDir::ReadFile(sandbox_.NativeWorkFile());
}

bool ActionSuite::WorkFileExists() const {
  return std::filesystem::exists(sandbox_.NativeWorkFile());
}

std::vector<std::string> ActionSuite::WorkFolderEntries() const {
  return sandbox_.WorkFolderEntries();
}

std::string ActionSuite::ActivatorPath() const { return sandbox_.activator(); }

void ActionSuite::ExpectHandedOff(std::string_view argument,
                                  const std::string& document, bool xml) {
  EXPECT_EQ(WorkFile(), document);
  if (xml) {
    EXPECT_TRUE(testing::IsKalvexDocument(WorkFile()));
  }
  // Exactly one start is required before element 0 is read below. A failed ASSERT leaves only this
  // helper, so the calling test still runs its remaining checks.
  ASSERT_EQ(env_->process_starts().size(), 1u);
  EXPECT_EQ(env_->process_starts()[0].program, ActivatorPath());
  EXPECT_EQ(env_->process_starts()[0].argument, argument);
}

void ActionSuite::ExpectNothingHandedOff(const char* previous) {
  // Null and an empty string differ: null demands that no file exists, while any string is
  // compared with the file's content.
  if (previous == nullptr) {
    EXPECT_FALSE(WorkFileExists()) << WorkFile();
  } else {
    EXPECT_EQ(WorkFile(), previous);
  }
  EXPECT_TRUE(env_->process_starts().empty());
}

}  // namespace quarvik::actions

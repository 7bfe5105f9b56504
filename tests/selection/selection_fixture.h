// SPDX-License-Identifier: MIT
// A small world for the selection tests: a Morvane installation
// (support/install_sandbox.h), GeoJSON layers written into a temp folder, a map
// document over them on the embedded host, a recording platform and the dialog.
#ifndef QUARVIK_TESTS_SELECTION_SELECTION_FIXTURE_H_
#define QUARVIK_TESTS_SELECTION_SELECTION_FIXTURE_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cases/selection_cases.h"
#include "hand_off/action_context.h"
#include "host/host.h"
#include "map_host/map_session.h"
#include "platform/test_env.h"
#include "selection/frm_insert_selection.h"
#include "support/install_sandbox.h"
#include "support/temp_dir.h"

namespace quarvik::selection::testing {

// The document a save of a number writes around its records.
using cases::SelectionDocument;

// The lines joined as a document: each ended by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines);

// A map document with one data frame holding `layers` (JSON array members).
std::string MapJson(std::string_view layers,
                    std::string_view active_view = "map");

// Checks that `bytes` parses as an ISO-8859-1 XML document rooted in Kalvex.
::testing::AssertionResult ParsesAsKalvex(const std::string& bytes);

class SelectionTest : public ::testing::Test {
 protected:
  SelectionTest();
  ~SelectionTest() override;

  // Writes a GeoJSON point layer at `relative`: one feature per properties
  // object (JSON text), with ids 1, 2, ...
  void WritePointLayer(std::string_view relative,
                       const std::vector<std::string>& properties);
  // Loads `json` as the map document; relative paths from the temp folder.
  void LoadMap(const std::string& json);
  // The focus map's layer at `index`.
  std::shared_ptr<host::ILayer> Layer(int32_t index) const;
  std::shared_ptr<host::ISelectionSet> SelectionSetOf(int32_t index) const;

  // Opens the dialog, types `text` unless it is null, presses Save.
  void Save(const char* text = nullptr);

  std::string WorkFileBytes() const;
  std::string WorkFolder() const;
  // The activator's path as the system builds it.
  std::string ActivatorPath() const;
  // Names in the Work folder (to see that nothing was left behind).
  std::vector<std::string> WorkFolderEntries() const;

  quarvik::testing::InstallSandbox sandbox_;
  quarvik::testing::TempDir& dir_ = sandbox_.temp();
  platform::TestEnv env_;
  hand_off::ActionContext context_;
  std::unique_ptr<map_host::MapSession> session_;
  frmInsertSelection dialog_;
};

}  // namespace quarvik::selection::testing

#endif  // QUARVIK_TESTS_SELECTION_SELECTION_FIXTURE_H_

// SPDX-License-Identifier: MIT
// A small world for the section tests: a Morvane installation
// (support/install_sandbox.h), point data written as GeoJSON, a map document
// built from layer and graphic descriptions, and the section dialog on that
// map, shown.
#ifndef QUARVIK_TESTS_SECTION_SECTION_FIXTURE_H_
#define QUARVIK_TESTS_SECTION_SECTION_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hand_off/action_context.h"
#include "map_host/map_session.h"
#include "platform/test_env.h"
#include "section/frm_select_by_line.h"
#include "support/install_sandbox.h"
#include "support/temp_dir.h"

namespace quarvik::section::testing {

// One map layer or graphic, as a JSON object of the map document.
std::string FeatureLayer(std::string_view name, std::string_view source,
                         std::string_view extra = {});
std::string Graphic(std::string_view wkt, bool selected = true,
                    std::string_view kind = {});
// A line string of `count` vertices along the x axis from (x0, y).
std::string LongLine(int count, double x0, double y);

// Parses `bytes` as ISO-8859-1 XML; the names of the root's child elements
// in order, or a failure when it is not well formed or the root is not
// Kalvex.
::testing::AssertionResult ParsesAsKalvex(const std::string& bytes,
                                          std::vector<std::string>* children);
// The value of attribute `name` of the first child element `element`,
// decoded to UTF-8; "" when absent.
std::string XmlAttribute(const std::string& bytes, std::string_view element,
                         std::string_view name);

class SectionTest : public ::testing::Test {
 protected:
  SectionTest();
  ~SectionTest() override;

  // Writes the default point layer data/borings.geojson: ids 1..5 at
  // (1000 1000), (1050 1080), (1000 1200), (2000 1000), (1200 990).
  std::string WriteBorings();
  // Loads a map of these layers and graphics; `active_view` "map" or
  // "layout". Returns the session (the fixture keeps it).
  map_host::MapSession& LoadMap(const std::vector<std::string>& layers,
                                const std::vector<std::string>& graphics,
                                std::string_view active_view = "map");
  // The Borings layer and one selected line graphic.
  void LoadLineMap(std::string_view line_wkt);
  // A dialog on the session's application, shown (loaded).
  frmSelectByLine& OpenDialog();
  // Chooses the list entry of that text; fails when there is none.
  void ChooseLayer(std::string_view name);
  // Presses the Ok button.
  void PressOk();

  // The work file's bytes ("" when there is none), by its native path.
  std::string WorkFileBytes() const;
  std::string WorkFileNative() const;
  std::string ActivatorPath() const;
  // The saved map document (after Save) parsed back: the selection ids of
  // the named layer and the number of added hollow graphics.
  std::vector<int64_t> SavedSelection(std::string_view layer_name) const;
  int SavedHollowGraphics() const;

  ::quarvik::testing::InstallSandbox sandbox_;
  ::quarvik::testing::TempDir& dir_ = sandbox_.temp();
  const std::string& root_ = sandbox_.root();
  platform::TestEnv env_;
  hand_off::ActionContext context_;
  std::unique_ptr<map_host::MapSession> session_;
  std::unique_ptr<frmSelectByLine> dialog_;
};

}  // namespace quarvik::section::testing

#endif  // QUARVIK_TESTS_SECTION_SECTION_FIXTURE_H_

// SPDX-License-Identifier: MIT
// A small world for hotlink tests: a Morvane installation
// (support/install_sandbox.h), data sets written as GeoJSON, layer parameter
// files beside them, and a map of 1000 x 800 pixels whose visible extent is (0
// 0, 1000 800), so a map unit is a pixel and the search radius is 5.
#ifndef QUARVIK_TESTS_HOTLINK_HOTLINK_FIXTURE_H_
#define QUARVIK_TESTS_HOTLINK_HOTLINK_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hand_off/install.h"
#include "host/host.h"
#include "hotlink/hotlink_action.h"
#include "map_host/map_session.h"
#include "platform/test_env.h"
#include "support/install_sandbox.h"
#include "support/temp_dir.h"

namespace quarvik::hotlink::testing {

// One GeoJSON feature: `properties` is the JSON object's inside, `geometry`
// a JSON geometry object.
std::string Feature(std::string_view properties, std::string_view geometry);
std::string PointGeometry(double x, double y);
// A closed ring through the given corners.
std::string PolygonGeometry(double xmin, double ymin, double xmax, double ymax);
std::string FeatureCollection(const std::vector<std::string>& features);

// Parses `document` as ISO-8859-1 XML and returns the FormWhere attribute
// of its Form element; fails the test when it is not well formed.
std::string ParsedFormWhere(const std::string& document);

class HotlinkTest : public ::testing::Test {
 protected:
  HotlinkTest();

  // Writes a data file under data/ and returns its path relative to the map.
  std::string WriteData(std::string_view file_name, std::string_view text);
  // Writes data/<layer>.lqp (bytes as given, Windows-1252).
  void WriteParameters(std::string_view layer_name, std::string_view text);
  // Loads a map whose top-level layers are the JSON objects given.
  void LoadMap(const std::vector<std::string>& layers,
               std::string_view active_view = "map",
               std::string_view extent = "[0, 0, 1000, 800]");
  // A press whose offset position lands on map point (x, y).
  void PressAt(double x, double y, int32_t button = 1);

  std::string Status() const;
  std::string WorkFile() const;
  std::string WorkFileNative() const;
  std::string ActivatorPath() const;

  ::quarvik::testing::InstallSandbox sandbox_;
  ::quarvik::testing::TempDir& dir_ = sandbox_.temp();
  const std::string& root_ = sandbox_.root();
  platform::TestEnv env_;
  hand_off::ActionContext context_{&env_, {}};
  hand_off::InstallLocation& location_ = context_.location;
  std::unique_ptr<map_host::MapSession> session_;
  std::shared_ptr<host::IApplication> map_application_;
  HotlinkTarget target_;
};

}  // namespace quarvik::hotlink::testing

#endif  // QUARVIK_TESTS_HOTLINK_HOTLINK_FIXTURE_H_

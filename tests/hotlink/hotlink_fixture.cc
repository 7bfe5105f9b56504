// SPDX-License-Identifier: MIT
#include "hotlink_fixture.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "hand_off/command_document.h"

namespace quarvik::hotlink::testing {
namespace {

// Builds the GeoJSON and map text that the hotlink tests run on, turns map points into presses and
// reads back what was handed off. Number writes 17 significant digits, enough for a double to be
// read back unchanged. Data and parameter files share the sandbox's data folder, and LoadMap
// resolves layer sources from the folder above it. LoadMap must run before PressAt or Status,
// because it sets the application and target they use.
std::string Number(double value) {
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

}  // namespace

// The properties are inserted as they stand, so the caller passes ready JSON pairs without the
// outer braces.
std::string Feature(std::string_view properties, std::string_view geometry) {
  return "{\"type\": \"Feature\", \"properties\": {" + std::string(properties) +
         "}, \"geometry\": " + std::string(geometry) + "}";
}

std::string PointGeometry(double x, double y) {
  return "{\"type\": \"Point\", \"coordinates\": [" + Number(x) + ", " +
         Number(y) + "]}";
}

std::string PolygonGeometry(double xmin, double ymin, double xmax,
                            double ymax) {
  const std::string a = "[" + Number(xmin) + ", " + Number(ymin) + "]";
  const std::string b = "[" + Number(xmax) + ", " + Number(ymin) + "]";
  const std::string c = "[" + Number(xmax) + ", " + Number(ymax) + "]";
  const std::string d = "[" + Number(xmin) + ", " + Number(ymax) + "]";
  // Repeats the first corner at the end, as GeoJSON requires a closed ring.
  return "{\"type\": \"Polygon\", \"coordinates\": [[" + a + ", " + b + ", " +
         c + ", " + d + ", " + a + "]]}";
}

std::string FeatureCollection(const std::vector<std::string>& features) {
  std::string text = "{\"type\": \"FeatureCollection\", \"features\": [";
  for (std::size_t i = 0; i < features.size(); ++i) {
    // Separators go only between features, so an empty list still gives valid JSON.
    if (i > 0) text += ",\n";
    text += features[i];
  }
  return text + "]}";
}

// Gives an empty string when the text does not parse or has no FormWhere; with several Form
// elements the last value wins. libxml2 returns it as UTF-8, whatever the encoding of the
// document.
std::string ParsedFormWhere(const std::string& document) {
  xmlDocPtr doc =
      xmlReadMemory(document.data(), static_cast<int>(document.size()),
                    "work.xml", "ISO-8859-1", XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr) << "not well formed: " << document;
  if (doc == nullptr) return {};
  std::string where;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "Kalvex");
  for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
    // The line breaks and indentation between elements are text nodes in the tree and are passed
    // over here.
    if (node->type != XML_ELEMENT_NODE ||
        xmlStrcmp(node->name, BAD_CAST "Form") != 0) {
      continue;
    }
    xmlChar* value = xmlGetProp(node, BAD_CAST "FormWhere");
    if (value != nullptr) {
      where = reinterpret_cast<const char*>(value);
      // xmlGetProp returns a copy that the caller must free.
      xmlFree(value);
    }
  }
  xmlFreeDoc(doc);
  return where;
}

// Fills in the install location beforehand, so presses need no registry; tests of the lookup empty
// location_ first.
HotlinkTest::HotlinkTest() {
  sandbox_.InstallArgumentEcho();
  location_ = sandbox_.Location();
}

std::string HotlinkTest::WriteData(std::string_view file_name,
                                   std::string_view text) {
  // The returned path is relative to the temp folder, the form a layer's source takes in LoadMap.
  const std::string relative = "data/" + std::string(file_name);
  dir_.WriteFile(relative, text);
  return relative;
}

void HotlinkTest::WriteParameters(std::string_view layer_name,
                                  std::string_view text) {
  // The file is named after the layer, not after its data file, and lies beside the data.
  dir_.WriteFile("data/" + std::string(layer_name) + ".lqp", text);
}

void HotlinkTest::LoadMap(const std::vector<std::string>& layers,
                          std::string_view active_view,
                          std::string_view extent) {
  // The device size is fixed at 1000 by 800; PressAt relies on that height.
  std::string json =
      "{\"device\": {\"width\": 1000, \"height\": 800}, \"activeView\": \"" +
      std::string(active_view) +
      "\", \"layout\": {\"extent\": [0, 0, 297, 210]}, \"focusMap\": 0, "
      "\"maps\": [{\"name\": \"Layers\", \"extent\": " +
      std::string(extent) + ", \"layers\": [";
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (i > 0) json += ", ";
    json += layers[i];
  }
  json += "]}]}";
  session_ = map_host::MapSession::LoadFromText(json, dir_.path().string(),
                                                "map.json");
  map_application_ = session_->Application();
  target_.document =
      host::QueryHost<host::IMxDocument>(map_application_->Document());
  // Taken once per load, like the map a tool stores, and tests may replace it before pressing.
  target_.map = target_.document->FocusMap();
}

void HotlinkTest::PressAt(double x, double y, int32_t button) {
  // Takes off the offset that the action adds to a press. Point (100, 700) gives 100 - 15 = 85 and
  // 800 - 700 - 15 = 85. It holds only while one map unit is one pixel and the extent starts at
  // (0, 0).
  const auto px = static_cast<int32_t>(std::lround(x)) - kPressOffset;
  const auto py = 800 - static_cast<int32_t>(std::lround(y)) - kPressOffset;
  OnMouseDown(context_, map_application_, target_, button, 0, px, py);
}

std::string HotlinkTest::Status() const {
  return map_application_->StatusMessage(0);
}

std::string HotlinkTest::WorkFileNative() const {
  return sandbox_.NativeWorkFile();
}

std::string HotlinkTest::WorkFile() const {
  return ::quarvik::testing::TempDir::ReadFile(WorkFileNative());
}

std::string HotlinkTest::ActivatorPath() const { return sandbox_.activator(); }

}  // namespace quarvik::hotlink::testing

// SPDX-License-Identifier: MIT
#include "section_fixture.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "hand_off/install.h"

namespace quarvik::section::testing {

namespace {

// Builds the input of the section tests as text and reads their results back from disk.
// FeatureLayer and Graphic yield JSON objects that LoadMap joins into one map document and loads
// as a session; OpenDialog needs that session, and ChooseLayer and PressOk need that dialog.
// Results come back by two paths: the work file's bytes, which the XML helpers parse through
// VisitChildren, and the session saved to saved.json and parsed again. The work file's path has
// its backslashes turned into slashes before it is opened.
std::string Native(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Runs `visit` on each child element of the root of a parsed document.
template <class Visit>
bool VisitChildren(const std::string& bytes, std::string* root_name,
                   Visit visit) {
  // The encoding passed here takes precedence over the one the document declares, and
  // XML_PARSE_NONET keeps the parser off the network.
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
                                "work.xml", "ISO-8859-1", XML_PARSE_NONET);
  // On failure root_name stays untouched and visit is never called.
  if (doc == nullptr) return false;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (root == nullptr) {
    xmlFreeDoc(doc);
    return false;
  }
  *root_name = reinterpret_cast<const char*>(root->name);
  // Line breaks between records are text nodes of the root, so the type check is needed to pass
  // over them.
  for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) visit(node);
  }
  // The visited nodes die with the document; a visitor must copy what it wants to keep.
  xmlFreeDoc(doc);
  return true;
}

}  // namespace

// The pieces are pasted in unescaped, so a quote or backslash in them would break the JSON. The
// extra text is one or more complete members without a leading comma, such as "selection": [1, 2].
std::string FeatureLayer(std::string_view name, std::string_view source,
                         std::string_view extra) {
  std::string json = "{\"name\": \"" + std::string(name) +
                     "\", \"source\": \"" + std::string(source) + "\"";
  if (!extra.empty()) json += ", " + std::string(extra);
  return json + "}";
}

// Without a kind the key is left out altogether rather than written as an empty string.
std::string Graphic(std::string_view wkt, bool selected,
                    std::string_view kind) {
  std::string json = "{\"geometry\": \"" + std::string(wkt) +
                     "\", \"selected\": " + (selected ? "true" : "false");
  if (!kind.empty()) json += ", \"kind\": \"" + std::string(kind) + "\"";
  return json + "}";
}

// Both coordinates are cut to whole numbers: LongLine(3, 10.9, 5) gives LINESTRING (10 5, 11 5, 12
// 5).
std::string LongLine(int count, double x0, double y) {
  std::string wkt = "LINESTRING (";
  for (int i = 0; i < count; ++i) {
    if (i > 0) wkt += ", ";
    wkt += std::to_string(static_cast<int64_t>(x0) + i) + " " +
           std::to_string(static_cast<int64_t>(y));
  }
  return wkt + ")";
}

::testing::AssertionResult ParsesAsKalvex(const std::string& bytes,
                                          std::vector<std::string>* children) {
  std::string root;
  std::vector<std::string> names;
  if (!VisitChildren(bytes, &root, [&](xmlNodePtr node) {
        names.emplace_back(reinterpret_cast<const char*>(node->name));
      })) {
    return ::testing::AssertionFailure() << "not well formed: " << bytes;
  }
  if (root != "Kalvex") {
    return ::testing::AssertionFailure() << "root element " << root;
  }
  // The caller's list is replaced only on success; after a failure it still holds its former
  // content.
  if (children != nullptr) *children = names;
  return ::testing::AssertionSuccess();
}

std::string XmlAttribute(const std::string& bytes, std::string_view element,
                         std::string_view name) {
  std::string root;
  std::string value;
  bool found = false;
  VisitChildren(bytes, &root, [&](xmlNodePtr node) {
    // The first element of that name decides, even when it lacks the attribute; a later one with
    // it is not consulted.
    if (found || element != reinterpret_cast<const char*>(node->name)) return;
    found = true;
    // A string_view need not end in a null character, which xmlGetProp relies on, hence the copy.
    // The text it returns is a fresh allocation that has to be released with xmlFree.
    const std::string attribute(name);
    xmlChar* text = xmlGetProp(node, BAD_CAST attribute.c_str());
    if (text != nullptr) {
      value = reinterpret_cast<const char*>(text);
      xmlFree(text);
    }
  });
  return value;
}

// The context holds a bare pointer to env_, which is declared before it and so outlives it.
SectionTest::SectionTest() {
  sandbox_.InstallArgumentEcho();
  context_.env = &env_;
  context_.location = sandbox_.Location();
}

// The dialog was given the session's application, so it is released before the session.
SectionTest::~SectionTest() {
  dialog_.reset();
  session_.reset();
}

std::string SectionTest::WriteBorings() {
  const char* kPoints[] = {"[1000, 1000]", "[1050, 1080]", "[1000, 1200]",
                           "[2000, 1000]", "[1200, 990]"};
  std::string text = "{\"type\": \"FeatureCollection\", \"features\": [";
  // The bound 5 must match the length of kPoints. The first feature gets id 1 and bor "B1", the
  // last id 5 and bor "B5".
  for (int i = 0; i < 5; ++i) {
    if (i > 0) text += ",\n";
    text += "{\"type\": \"Feature\", \"id\": " + std::to_string(i + 1) +
            ", \"properties\": {\"bor\": \"B" + std::to_string(i + 1) +
            "\"}, \"geometry\": {\"type\": \"Point\", \"coordinates\": " +
            kPoints[i] + "}}";
  }
  text += "]}";
  dir_.WriteFile("data/borings.geojson", text);
  return "data/borings.geojson";
}

// The map extent of 4000 by 3200 on a device of 1000 by 800 makes one pixel 4 map units in both
// directions. A second call replaces session_, which ends the reference returned before, but
// leaves dialog_ as it is; OpenDialog has to be called again for the new map.
map_host::MapSession& SectionTest::LoadMap(
    const std::vector<std::string>& layers,
    const std::vector<std::string>& graphics, std::string_view active_view) {
  std::string json =
      "{\"device\": {\"width\": 1000, \"height\": 800}, \"activeView\": \"" +
      std::string(active_view) +
      "\", \"layout\": {\"extent\": [0, 0, 297, 210]}, \"focusMap\": 0, "
      "\"maps\": [{\"name\": \"Layers\", \"extent\": [0, 0, 4000, 3200], "
      "\"layers\": [";
  for (size_t i = 0; i < layers.size(); ++i) {
    json += (i > 0 ? ", " : "") + layers[i];
  }
  json += "], \"graphics\": [";
  for (size_t i = 0; i < graphics.size(); ++i) {
    json += (i > 0 ? ", " : "") + graphics[i];
  }
  json += "]}]}";
  session_ = map_host::MapSession::LoadFromText(json, dir_.path().string(),
                                                "map.json");
  return *session_;
}

void SectionTest::LoadLineMap(std::string_view line_wkt) {
  LoadMap({FeatureLayer("Borings", WriteBorings())}, {Graphic(line_wkt)});
}

// Dereferences session_, so LoadMap or LoadLineMap must have run. The application is set before
// Show, so the dialog has it when it loads.
frmSelectByLine& SectionTest::OpenDialog() {
  dialog_ = std::make_unique<frmSelectByLine>(context_);
  dialog_->SetApplication(session_->Application());
  dialog_->Show();
  return *dialog_;
}

void SectionTest::ChooseLayer(std::string_view name) {
  const std::vector<std::string> items = dialog_->ListItems(kLayerList);
  auto found = std::find(items.begin(), items.end(), name);
  // A failed ASSERT returns from this method only; the calling test goes on unless it checks for
  // fatal failures.
  ASSERT_NE(found, items.end()) << "no list entry " << name;
  dialog_->SetListIndex(kLayerList,
                        static_cast<int32_t>(found - items.begin()));
}

void SectionTest::PressOk() { dialog_->Click(kOkButton); }

std::string SectionTest::WorkFileBytes() const {
  return ::quarvik::testing::TempDir::ReadFile(WorkFileNative());
}

std::string SectionTest::WorkFileNative() const {
  return Native(context_.location.work_file_path);
}

std::string SectionTest::ActivatorPath() const { return sandbox_.activator(); }

// Each call saves the session anew, overwriting saved.json. A layer without a selection key gives
// an empty list, and so does an unknown name, which also records a test failure. When two layers
// share a name, the first one counts.
std::vector<int64_t> SectionTest::SavedSelection(
    std::string_view layer_name) const {
  const std::string path = dir_.Sub("saved.json");
  session_->Save(path);
  const auto saved =
      nlohmann::json::parse(::quarvik::testing::TempDir::ReadFile(path));
  for (const auto& layer : saved["maps"][0]["layers"]) {
    if (layer.value("name", "") == layer_name) {
      return layer.value("selection", std::vector<int64_t>{});
    }
  }
  ADD_FAILURE() << "no saved layer " << layer_name;
  return {};
}

int SectionTest::SavedHollowGraphics() const {
  const std::string path = dir_.Sub("saved.json");
  session_->Save(path);
  const auto saved =
      nlohmann::json::parse(::quarvik::testing::TempDir::ReadFile(path));
  int count = 0;
  for (const auto& graphic : saved["maps"][0]["graphics"]) {
    if (graphic.value("symbol", "") == "hollow") ++count;
  }
  return count;
}

}  // namespace quarvik::section::testing

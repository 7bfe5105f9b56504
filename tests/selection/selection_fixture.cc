// SPDX-License-Identifier: MIT
#include "selection_fixture.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>

namespace quarvik::selection::testing {
namespace {

// Builds the surroundings a selection test runs in and drives the dialog through them. The
// constructor ties the environment, the installation and the dialog together; a test then writes
// its layers, calls LoadMap to open a session over them, and calls Save. Layer and SelectionSetOf
// go through session_, so they need LoadMap first. The regional settings are fixed here, giving
// number and date text known separators and a known pattern.
platform::RegionalSettings EnglishNumbers() {
  platform::RegionalSettings regional;
  regional.decimal_separator = ".";
  regional.group_separator = ",";
  regional.short_date_pattern = "M/d/yyyy";
  return regional;
}

}  // namespace

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// Both arguments are pasted in unescaped: `layers` must be comma-separated JSON objects, and empty
// text gives a map without layers.
std::string MapJson(std::string_view layers, std::string_view active_view) {
  return std::string(R"({"device": {"width": 1000, "height": 800},)") +
         R"("activeView": ")" + std::string(active_view) + R"(",)" +
         R"("layout": {"extent": [0, 0, 297, 210]}, "focusMap": 0,)" +
         R"("maps": [{"name": "Layers", "extent": [0, 0, 100, 100],)" +
         R"("layers": [)" + std::string(layers) + "]}]}";
}

::testing::AssertionResult ParsesAsKalvex(const std::string& bytes) {
  // The encoding argument takes precedence over what the document declares. The flags forbid
  // network access and keep libxml2 from printing, so a parse failure shows only as null.
  xmlDocPtr doc = xmlReadMemory(
      bytes.data(), static_cast<int>(bytes.size()), "work.shl", "ISO-8859-1",
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) {
    return ::testing::AssertionFailure() << "not well-formed XML";
  }
  xmlNodePtr root = xmlDocGetRootElement(doc);
  // The name is compared before xmlFreeDoc, because root belongs to the document and dangles
  // afterwards.
  const bool kalvex =
      root != nullptr &&
      std::string(reinterpret_cast<const char*>(root->name)) == "Kalvex";
  xmlFreeDoc(doc);
  if (!kalvex) return ::testing::AssertionFailure() << "root is not Kalvex";
  return ::testing::AssertionSuccess();
}

// Members are initialised in the order the class declares them, so sandbox_ and env_ must stay
// ahead of context_, which takes the location and the address of env_, and context_ ahead of
// dialog_.
SelectionTest::SelectionTest()
    : env_(EnglishNumbers()),
      context_{&env_, sandbox_.Location()},
      dialog_(context_) {
  sandbox_.InstallArgumentEcho();
}

SelectionTest::~SelectionTest() = default;

void SelectionTest::WritePointLayer(
    std::string_view relative, const std::vector<std::string>& properties) {
  std::string json = R"({"type": "FeatureCollection", "features": [)";
  for (size_t i = 0; i < properties.size(); ++i) {
    if (i > 0) json += ",";
    // Feature i gets id i + 1 and lies at (10 + i, 20 + i): the second has id 2 at (11, 21). The
    // properties text is inserted as it is and must be a JSON object.
    json += R"({"type": "Feature", "id": )" + std::to_string(i + 1) +
            R"(, "geometry": {"type": "Point", "coordinates": [)" +
            std::to_string(10 + i) + ", " + std::to_string(20 + i) +
            R"(]}, "properties": )" + properties[i] + "}";
  }
  json += "]}";
  dir_.WriteFile(relative, json);
}

void SelectionTest::LoadMap(const std::string& json) {
  session_ = map_host::MapSession::LoadFromText(json, dir_.path().string(),
                                                "map.json");
  // Assigning session_ destroys any earlier session, so the dialog is given the new application at
  // once.
  dialog_.SetApplication(session_->Application());
}

std::shared_ptr<host::ILayer> SelectionTest::Layer(int32_t index) const {
  auto document =
      host::QueryHost<host::IMxDocument>(session_->Application()->Document());
  return document->FocusMap()->Layer(index);
}

std::shared_ptr<host::ISelectionSet> SelectionTest::SelectionSetOf(
    int32_t index) const {
  return host::QueryHost<host::IFeatureSelection>(Layer(index))->SelectionSet();
}

void SelectionTest::Save(const char* text) {
  dialog_.Show();
  // Null keeps the text the dialog opened with, while an empty string is typed. Typing follows
  // Show because opening puts the initial text in the box.
  if (text != nullptr) dialog_.SetText(kSelectionTextBox, text);
  dialog_.Click(kSaveButton);
}

std::string SelectionTest::WorkFileBytes() const {
  return quarvik::testing::TempDir::ReadFile(sandbox_.NativeWorkFile());
}

std::string SelectionTest::WorkFolder() const {
  return sandbox_.NativeWorkFolder();
}

std::string SelectionTest::ActivatorPath() const {
  return sandbox_.activator();
}

std::vector<std::string> SelectionTest::WorkFolderEntries() const {
  return sandbox_.WorkFolderEntries();
}

}  // namespace quarvik::selection::testing

// SPDX-License-Identifier: MIT
// The map document loader on any text. Properties: a document either loads
// or is refused with MapDocumentError (nothing else escapes); a loaded
// document can be described, and saved and loaded again with the same maps;
// the fast reader of the JSON gives what the checking reader gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "map_host/document_parse.h"
#include "map_host/map_session.h"

namespace {

using quarvik::map_host::MapDescription;
using quarvik::map_host::MapDocumentError;
using quarvik::map_host::MapSession;

// The JSON with its selections written back, each value with its type.
std::string Written(const quarvik::map_host::ParsedJson& parsed) {
  quarvik::map_host::Json json = parsed.json;
  quarvik::map_host::RestoreSelections(json, parsed.selections);
  std::string text = json.dump();
  for (const auto& selection : parsed.selections) {
    text += " " + std::to_string(selection.ids->size());
  }
  return text;
}

// Where the fast reader reads `text`, the checking reader reads the same.
void CheckReadersAgree(std::string_view text) {
  const auto fast = quarvik::map_host::ParseJsonFast(text, text.size());
  if (!fast) return;
  const quarvik::map_host::DocumentJson json("map.json",
                                             [](const std::string&) {});
  try {
    const auto checked = quarvik::map_host::ParseJsonChecked(text, json);
    QUARVIK_FUZZ_CHECK(
        checked.json == fast->json && Written(checked) == Written(*fast),
        "the fast reader reads the JSON otherwise");
  } catch (const MapDocumentError& error) {
    quarvik::fuzz::Fail(std::string("the fast reader reads a text the "
                                    "checking reader refuses: ") +
                        error.what());
  }
}

size_t LayerCount(const std::vector<MapDescription>& maps) {
  size_t count = 0;
  for (const MapDescription& map : maps) count += map.layers.size();
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quarvik::fuzz::QuietGdal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckReadersAgree(text);
  const std::string& folder = quarvik::fuzz::ScratchFolder();
  std::unique_ptr<MapSession> session;
  try {
    session = MapSession::LoadFromText(text, folder, "map.json");
  } catch (const MapDocumentError&) {
    return 0;
  }
  const std::vector<MapDescription> maps = session->Describe();
  session->Application();
  const std::string saved = folder + "/saved.json";
  try {
    session->Save(saved);
  } catch (const MapDocumentError& error) {
    quarvik::fuzz::Fail(std::string("a loaded document cannot be saved: ") +
                        error.what());
  }
  std::unique_ptr<MapSession> again;
  try {
    again = MapSession::Load(saved);
  } catch (const MapDocumentError& error) {
    quarvik::fuzz::Fail(std::string("a saved document does not load: ") +
                        error.what());
  }
  const std::vector<MapDescription> maps_again = again->Describe();
  QUARVIK_FUZZ_CHECK(maps_again.size() == maps.size() &&
                         LayerCount(maps_again) == LayerCount(maps),
                     "a saved document loads with other maps or layers");
  return 0;
}

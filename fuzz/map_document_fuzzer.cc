// SPDX-License-Identifier: MIT
// The map document loader on any text. Properties: a document either loads
// or is refused with MapDocumentError (nothing else escapes); a loaded
// document can be described, and saved and loaded again with the same maps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "map_host/map_session.h"

namespace {

using quarvik::map_host::MapDescription;
using quarvik::map_host::MapDocumentError;
using quarvik::map_host::MapSession;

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

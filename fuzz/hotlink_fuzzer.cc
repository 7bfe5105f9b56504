// SPDX-License-Identifier: MIT
// The layer parameter reader and the hotlink's document lines: a press on a
// feature whose values (com, job) and whose layer parameter file are both
// fuzzed. Every key the hotlink reads is also read directly. Properties: no
// crash or hang; the press shows at most one message; a hand-off leaves a
// complete document whose lines are each one line (no value breaks the
// line framing).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "action_sandbox.h"
#include "fuzz_support.h"
#include "host/host.h"
#include "hotlink/hotlink_action.h"
#include "hotlink/lqp_parameter.h"
#include "map_host/map_session.h"

namespace {

using quarvik::map_host::MapSession;

// The number of CR LF line ends; a complete document of the hotlink has
// four or five lines.
int LineEnds(const std::string& bytes) {
  int count = 0;
  for (size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quarvik::fuzz::QuietGdal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quarvik::fuzz::ActionSandbox sandbox;
  const std::string& folder = quarvik::fuzz::ScratchFolder();
  FuzzedDataProvider input(data, size);
  const std::string com = input.ConsumeRandomLengthString(30);
  const std::string job = input.ConsumeRandomLengthString(30);
  const std::string parameters = input.ConsumeRemainingBytesAsString();

  quarvik::fuzz::WriteFile(
      folder + "/hot/borings.geojson",
      "{\"type\": \"FeatureCollection\", \"features\": [{\"type\": "
      "\"Feature\", \"id\": 1, \"properties\": {\"com\": " +
          quarvik::fuzz::JsonString(com) +
          ", \"job\": " + quarvik::fuzz::JsonString(job) +
          "}, \"geometry\": {\"type\": \"Point\", \"coordinates\": [500, "
          "400]}}]}");
  quarvik::fuzz::WriteFile(folder + "/hot/Borings.lqp", parameters);

  sandbox.Reset();
  for (const char* key : {"SQLDetail", "DB", "FormPage", "FormRelation"}) {
    std::string value = "unchanged";
    const bool read = quarvik::hotlink::ReadLQPParameter(
        sandbox.env(), folder + "/hot/Borings.lqp", key, &value);
    QUARVIK_FUZZ_CHECK(read || value == "unchanged",
                       "a failed read changed the value");
    QUARVIK_FUZZ_CHECK(value.find_first_of("\r") == std::string::npos,
                       "a parameter value holds a line end");
  }
  sandbox.Reset();

  std::unique_ptr<MapSession> session = MapSession::LoadFromText(
      "{\"device\": {\"width\": 1000, \"height\": 800}, \"maps\": [{"
      "\"extent\": [0, 0, 1000, 800], \"layers\": [{\"name\": \"Borings\", "
      "\"source\": \"hot/borings.geojson\", \"openOptions\": "
      "{\"DATE_AS_STRING\": \"YES\"}}]}]}",
      folder, "map.json");
  const std::shared_ptr<quarvik::host::IApplication> application =
      session->Application();
  quarvik::hotlink::HotlinkTarget target;
  target.document = quarvik::host::QueryHost<quarvik::host::IMxDocument>(
      application->Document());
  target.map = target.document->FocusMap();
  // Pixel (485, 385) moved by the press offset lands on map point (500 400).
  quarvik::hotlink::OnMouseDown(sandbox.context(), application, target, 1, 0,
                                485, 385);
  sandbox.CheckOutcome("Kalvex", /*well_formed=*/false);
  if (!sandbox.env().process_starts().empty()) {
    const std::string bytes = sandbox.WorkFileBytes();
    const int lines = LineEnds(bytes);
    QUARVIK_FUZZ_CHECK(lines == 4 || lines == 5,
                       "a value broke the document's lines:\n" + bytes);
  }
  return 0;
}

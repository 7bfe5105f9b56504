// SPDX-License-Identifier: MIT
// The section builder on random lines and distances: WKT text as it comes,
// or line strings of up to a few thousand vertices whose coordinates mix
// map values, extremes, subnormals and non-numbers. Properties: the action
// ends (libFuzzer's -timeout catches a hang), shows at most one message,
// and either hands off a well-formed document or leaves the previous one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "action_sandbox.h"
#include "fuzz_support.h"
#include "map_host/map_session.h"
#include "section/frm_select_by_line.h"
#include "section/section_builder.h"

namespace {

using quarvik::map_host::MapDocumentError;
using quarvik::map_host::MapSession;

// B1 and B2 lie about 94 units apart and B3 lies 1000 units east of B1, so different lines and
// distances can reach different sets of borings. All three points fall inside the 0 to 4000 range
// that most coordinates are drawn from.
constexpr const char* kBorings =
    "{\"type\": \"FeatureCollection\", \"features\": ["
    "{\"type\": \"Feature\", \"id\": 1, \"properties\": {\"bor\": \"B1\"},"
    " \"geometry\": {\"type\": \"Point\", \"coordinates\": [1000, 1000]}},"
    "{\"type\": \"Feature\", \"id\": 2, \"properties\": {\"bor\": \"B2\"},"
    " \"geometry\": {\"type\": \"Point\", \"coordinates\": [1050, 1080]}},"
    "{\"type\": \"Feature\", \"id\": 3, \"properties\": {\"bor\": \"B3\"},"
    " \"geometry\": {\"type\": \"Point\", \"coordinates\": [2000, 1000]}}]}";

// Draws 3 to 7 fall through to the default, so five of eight values land on the map. Draw 0 gives
// any finite double; NaN and infinity come only from the list in case 1.
double Coordinate(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return input.ConsumeFloatingPoint<double>();
    case 1:
      return input.PickValueInArray(
          {1e308, -1e308, std::numeric_limits<double>::max(),
           std::numeric_limits<double>::denorm_min(), 1e-300, 1e15, -1e15,
           std::numeric_limits<double>::quiet_NaN(),
           std::numeric_limits<double>::infinity()});
    case 2:
      return input.ConsumeFloatingPointInRange<double>(-1e7, 1e7);
    default:
      return input.ConsumeFloatingPointInRange<double>(0, 4000);
  }
}

// Seventeen significant digits bring a double back unchanged, and the longest such text, about 24
// characters, fits the buffer. NaN and infinity come out as words, so they reach the WKT reader as
// text that is not a number.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A count of 0 gives "LINESTRING ()" and a count of 1 a single vertex, so degenerate lines are
// tried too. With x = 100, y = 20 and step = 0.5 the zigzag starts "100 20, 100.5 21, 101 20".
// Once the input bytes run out, the provider answers with the low end of its ranges, so the
// remaining free vertices are all alike.
std::string LineString(FuzzedDataProvider& input) {
  const int count = input.ConsumeIntegralInRange(0, 3000);
  const bool zigzag = input.ConsumeBool();
  const double step = input.ConsumeFloatingPointInRange<double>(1e-6, 50);
  double x = Coordinate(input);
  double y = Coordinate(input);
  std::string wkt = "LINESTRING (";
  for (int i = 0; i < count; ++i) {
    if (i > 0) wkt += ", ";
    if (zigzag) {
      // A dense zigzag: the line that makes a buffer slowest.
      wkt += Number(x + i * step) + " " + Number(y + (i % 2));
    } else {
      wkt += Number(i == 0 ? x : Coordinate(input)) + " " +
             Number(i == 0 ? y : Coordinate(input));
    }
  }
  return wkt + ")";
}

}  // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quarvik::fuzz::QuietGdal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quarvik::fuzz::ActionSandbox sandbox;
  // The static initializer writes the layer's file once per process, on the first input; later
  // inputs read the same file.
  static const bool written = [] {
    quarvik::fuzz::WriteFile(
        quarvik::fuzz::ScratchFolder() + "/data/borings.geojson", kBorings);
    return true;
  }();
  (void)written;

  FuzzedDataProvider input(data, size);
  constexpr const char* kDistances[] = {
      "10", "100", "1", "0", "-5", "32767", "2.5", "1e3", "-32768", "32768"};
  // The range has one value more than the array: 0 to 9 pick a listed distance, 10 takes up to 12
  // characters of free text. The list includes both ends of a signed 16-bit integer and the first
  // value past it.
  const size_t pick = input.ConsumeIntegralInRange<size_t>(0, 10);
  const std::string distance = pick < 10 ? std::string(kDistances[pick])
                                         : input.ConsumeRandomLengthString(12);
  // The geometry is drawn last because the raw form takes all bytes that are left.
  const std::string wkt = input.ConsumeBool()
                              ? input.ConsumeRemainingBytesAsString()
                              : LineString(input);
  const std::string map =
      "{\"activeView\": \"map\", \"maps\": [{\"extent\": [0, 0, 4000, 3200],"
      " \"layers\": [{\"name\": \"Borings\", \"source\": "
      "\"data/borings.geojson\"}], \"graphics\": [{\"geometry\": " +
      quarvik::fuzz::JsonString(wkt) + ", \"selected\": true}]}]}";

  std::unique_ptr<MapSession> session;
  // A map the loader refuses ends the input quietly; any other exception escapes and counts as a
  // crash.
  try {
    session = MapSession::LoadFromText(map, quarvik::fuzz::ScratchFolder(),
                                       "map.json");
  } catch (const MapDocumentError&) {
    return 0;
  }
  // The sandbox outlives each input, so it is reset before the dialog acts and its outcome is
  // checked once the dialog is gone.
  sandbox.Reset();
  {
    quarvik::section::frmSelectByLine dialog(sandbox.context());
    dialog.SetApplication(session->Application());
    dialog.Show();
    dialog.SetText(quarvik::section::kDistanceBox, distance);
    dialog.SetListIndex(quarvik::section::kLayerList, 0);
    dialog.Click(quarvik::section::kOkButton);
  }
  sandbox.CheckOutcome("F6");
  return 0;
}

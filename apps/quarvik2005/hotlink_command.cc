// SPDX-License-Identifier: MIT
// quarvik2005 hotlink: chooses the hotlink tool, then one press on the map
// window, given as a device pixel (X Y), as a map point (--at X Y) or as a
// feature (--layer NAME --fid N).
//
// The tool looks 15 pixels right of and below the pixel it is given; a
// press placed by map point or feature is given the pixel that puts the
// tool's search centre on the pixel nearest that point. The tool itself is
// not changed.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "action_session.h"
#include "command_line.h"
#include "commands.h"
#include "library/classes.h"
#include "library/interfaces.h"
#include "map_host/map_description.h"
#include "platform/diagnostics.h"
#include "platform/nearest_name.h"

namespace quarvik::cli {
namespace {

// How far right of and below the pressed pixel the tool looks.
constexpr int32_t kToolPressOffset = 15;

struct Press {
  std::vector<int32_t> pixel;  // X Y
  std::vector<double> at;      // map X Y
  std::string layer;
  int64_t fid = 0;
  int32_t button = 1;
  CLI::Option* fid_option = nullptr;
};

// The pixel to press so that the tool's search centre is the pixel nearest
// the map point (x, y).
std::pair<int32_t, int32_t> PressFor(map_host::MapSession& map, double x,
                                     double y) {
  const std::optional<std::pair<int32_t, int32_t>> nearest =
      map.NearestPixel(x, y);
  if (!nearest || nearest->first < INT32_MIN + kToolPressOffset ||
      nearest->second < INT32_MIN + kToolPressOffset) {
    throw BadInput("the map point " + std::to_string(x) + " " +
                   std::to_string(y) +
                   " lies too far outside the map window for a press");
  }
  return {nearest->first - kToolPressOffset,
          nearest->second - kToolPressOffset};
}

// The names of `layers` and of the layers of their groups, in tree order.
void CollectNames(const std::vector<map_host::LayerDescription>& layers,
                  std::vector<std::string>& names) {
  for (const map_host::LayerDescription& layer : layers) {
    names.push_back(layer.name);
    CollectNames(layer.layers, names);
  }
}

// Bad input for a --layer that names no layer of the focus map: the nearest
// name and the list; nullopt when the map has a layer of that name.
std::optional<BadInput> NoSuchLayer(const map_host::MapSession& map,
                                    const std::string& name) {
  std::vector<std::string> names;
  for (const map_host::MapDescription& description : map.Describe()) {
    if (description.focus) CollectNames(description.layers, names);
  }
  if (std::find(names.begin(), names.end(), name) != names.end()) {
    return std::nullopt;
  }
  const std::vector<std::string_view> views(names.begin(), names.end());
  platform::Diagnostic d;
  d.finding = platform::Finding::kNoSuchLayer;
  d.field = "hotlink --layer";
  d.text = name;
  d.detail =
      platform::NearestName(name, views, 2, platform::LetterCase::kIgnored);
  for (const std::string& each : names) {
    d.list += (d.list.empty() ? "" : ", ") + each;
  }
  return BadInput(platform::DiagnosticText(d));
}

int RunHotlink(const GlobalOptions& options, const Press& press) {
  const bool by_pixel = press.pixel.size() == 2;
  const bool by_point = press.at.size() == 2;
  const bool by_feature = !press.layer.empty() || press.fid_option->count();
  if (by_pixel + by_point + by_feature != 1) {
    throw BadInput(
        "hotlink needs exactly one of: X Y (a device pixel), --at X Y (a map "
        "point), --layer NAME --fid N (a feature)");
  }
  if (by_feature && (press.layer.empty() || !press.fid_option->count())) {
    throw BadInput("hotlink --layer NAME --fid N needs both");
  }
  if (press.button != 1) {
    platform::Diagnostic d;
    d.finding = platform::Finding::kOnlyLeftButton;
    d.count = press.button;
    PrintWarning(options, platform::DiagnosticText(d));
  }
  return RunAction(
      options, library::kProgIdExtMorvaneHotlink,
      [&press, by_pixel, by_point](ActionContext& session) {
        std::pair<int32_t, int32_t> pixel;
        if (by_pixel) {
          pixel = {press.pixel[0], press.pixel[1]};
        } else if (by_point) {
          pixel = PressFor(session.map(), press.at[0], press.at[1]);
        } else {
          std::pair<double, double> point;
          try {
            point = session.map().FeaturePoint(press.layer, press.fid);
          } catch (const std::invalid_argument& error) {
            if (auto missing = NoSuchLayer(session.map(), press.layer)) {
              throw *missing;
            }
            throw BadInput(std::string("hotlink --layer --fid: ") +
                           error.what());
          }
          pixel = PressFor(session.map(), point.first, point.second);
        }
        session.ItemAs<library::ITool>()->OnMouseDown(
            press.button, 0, pixel.first, pixel.second);
      });
}

}  // namespace

void AddHotlinkCommand(CommandLine& cli) {
  auto press = std::make_shared<Press>();
  CLI::App* command = cli.Add(
      "hotlink",
      "choose the hotlink tool, then one press: at device pixel X Y, at a "
      "map point (--at X Y) or on a feature (--layer NAME --fid N)",
      [&cli, press] { return RunHotlink(cli.options(), *press); });
  command
      ->add_option("X Y", press->pixel,
                   "device pixel, from the left and the top edge")
      ->expected(2)
      ->type_name("INT");
  command
      ->add_option("--at", press->at,
                   "a map point in map units: the press is placed so that "
                   "the tool searches round the pixel nearest to it")
      ->expected(2)
      ->type_name("NUMBER")
      ->allow_extra_args(false);
  command->add_option("--layer", press->layer,
                      "with --fid: press on this feature's point (the "
                      "first layer of that name in the focus map)");
  press->fid_option =
      command->add_option("--fid", press->fid, "the feature's id");
  command
      ->add_option("--button", press->button,
                   "mouse button: 1 left, 2 right, 4 middle")
      ->default_str("1");
}

}  // namespace quarvik::cli

// SPDX-License-Identifier: MIT
#include "host/layer_check.h"

#include <cstdint>
#include <memory>
#include <string>

#include "platform/error.h"

namespace quarvik::host {
namespace {

struct Tally {
  int64_t feature_layers = 0;
  std::string first;  // "NAME: REASON" of the first one
};

// Counts the feature layers of `layer` (itself, or a group's, depth first)
// into `tally`; false at the first valid one.
bool NoneValid(const std::shared_ptr<ILayer>& layer, Tally& tally) {
  // True means "keep looking": an empty reference adds nothing to the tally and does not end the
  // walk.
  if (!layer) return true;
  // The group test comes first, so a group's own validity is never asked and only its members are
  // counted.
  if (const auto group = TryQueryHost<ICompositeLayer>(layer)) {
    for (int32_t i = 0; i < group->Count(); ++i) {
      if (!NoneValid(group->Layer(i), tally)) return false;
    }
    return true;
  }
  if (!TryQueryHost<IFeatureLayer>(layer)) return true;
  if (layer->Valid()) return false;
  // The old count is tested, so only the first failing layer is asked for its reason: two failing
  // layers leave feature_layers at 2 and `first` describing the earlier one.
  if (tally.feature_layers++ == 0) {
    const std::string reason = layer->InvalidReason();
    tally.first = layer->Name() + ": " +
                  (reason.empty() ? "its data cannot be opened" : reason);
  }
  return true;
}

}  // namespace

std::optional<platform::Diagnostic> NoLayerOpensFinding(const IMap& map) {
  Tally tally;
  try {
    for (int32_t i = 0; i < map.LayerCount(); ++i) {
      if (!NoneValid(map.Layer(i), tally)) return std::nullopt;
    }
  } catch (const platform::RuntimeError&) {
    // A tally cut short by a failure is dropped, since the layers not yet asked might be valid.
    return std::nullopt;
  }
  // Without this test, an empty map would yield a finding with count 0 and no detail.
  if (tally.feature_layers == 0) return std::nullopt;
  platform::Diagnostic d;
  d.finding = platform::Finding::kNoLayerOpens;
  d.count = tally.feature_layers;
  d.detail = tally.first;
  return d;
}

void WarnIfNoLayerOpens(platform::Env& env, const IMap& map) {
  if (const auto finding = NoLayerOpensFinding(map)) {
    platform::Warn(env, *finding);
  }
}

void WarnIfNoLayerOpens(platform::Env& env, const IApplication& application) {
  std::shared_ptr<IMap> map;
  try {
    const auto document = TryQueryHost<IMxDocument>(application.Document());
    if (document) map = document->FocusMap();
  } catch (const platform::RuntimeError&) {
    return;  // the action meets the failure itself
  }
  // Stays outside the try, so an error raised while warning reaches the caller.
  if (map) WarnIfNoLayerOpens(env, *map);
}

}  // namespace quarvik::host

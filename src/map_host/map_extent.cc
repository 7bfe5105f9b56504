// SPDX-License-Identifier: MIT
#include "map_host/map_extent.h"

#include "map_host/layers.h"

namespace quarvik::map_host {

// Merges the boxes of the valid feature layers, so x ranges 0 to 10 and 5 to 30 give 0 to 30.
host::Envelope DataExtent(
    const std::vector<std::shared_ptr<host::ILayer>>& layers,
    const DisplayState& display) {
  OGREnvelope all;
  for (const auto& layer : AllLayers(layers)) {
    auto feature_layer = std::dynamic_pointer_cast<FeatureLayer>(layer);
    if (!feature_layer || !feature_layer->Valid()) continue;
    OGREnvelope one;
    if (feature_layer->source()->MapExtent(one)) all.Merge(one);
  }
  // Data of zero width or height, such as a single point, also take the device's extent.
  if (!all.IsInit() || all.MaxX <= all.MinX || all.MaxY <= all.MinY) {
    return {0, 0, static_cast<double>(display.device_width),
            static_cast<double>(display.device_height)};
  }
  return {all.MinX, all.MinY, all.MaxX, all.MaxY};
}

}  // namespace quarvik::map_host

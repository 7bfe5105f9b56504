// SPDX-License-Identifier: MIT
#include "map_host/layer_filter_scope.h"

#include <cpl_error.h>

#include <algorithm>

#include "map_host/gdal_support.h"

namespace quarvik::map_host {

LayerFilterScope::LayerFilterScope(OGRLayer& layer, const ReadFields& fields,
                                   const OGREnvelope* box)
    : layer_(layer) {
  QuietGdalErrors quiet;
  if (!fields.all) {
    std::vector<const char*> ignored;
    const OGRFeatureDefn* definition = layer_.GetLayerDefn();
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
      // The binary search relies on `attributes` being sorted; an unsorted list would drop wanted
      // fields.
      if (!std::binary_search(fields.attributes.begin(),
                              fields.attributes.end(), i)) {
        ignored.push_back(definition->GetFieldDefn(i)->GetNameRef());
      }
    }
    if (!fields.geometry) ignored.push_back("OGR_GEOMETRY");
    ignored.push_back("OGR_STYLE");
    // OGR takes a null-terminated list of names.
    ignored.push_back(nullptr);
    layer_.SetIgnoredFields(ignored.data());
  }
  if (box != nullptr) {
    layer_.SetSpatialFilterRect(box->MinX, box->MinY, box->MaxX, box->MaxY);
  }
  layer_.ResetReading();
}

// Null clears each setting, so the layer goes back plain even if SetWhere was never called. The
// scope must end before its lease does, as it holds only a reference to the layer.
LayerFilterScope::~LayerFilterScope() {
  QuietGdalErrors quiet;
  layer_.SetAttributeFilter(nullptr);
  layer_.SetSpatialFilter(nullptr);
  layer_.SetIgnoredFields(nullptr);
  layer_.ResetReading();
}

bool LayerFilterScope::SetWhere(const std::string& where, std::string* error) {
  QuietGdalErrors quiet;
  // An empty condition removes the filter, so every feature is read.
  if (layer_.SetAttributeFilter(where.empty() ? nullptr : where.c_str()) ==
      OGRERR_NONE) {
    return true;
  }
  // The message is copied before the next GDAL call can replace it.
  if (error != nullptr) *error = OneLine(CPLGetLastErrorMsg());
  // After a refusal the layer is unfiltered; a caller that read on would get features it didn't
  // ask for.
  layer_.SetAttributeFilter(nullptr);
  return false;
}

}  // namespace quarvik::map_host

// SPDX-License-Identifier: MIT
// The filters of one reading of a leased layer: which fields are read (OGR's
// ignored fields), the spatial filter and the attribute filter. The scope
// sets them and makes the layer plain again when it ends, on every path.
#ifndef QUARVIK_MAP_HOST_LAYER_FILTER_SCOPE_H_
#define QUARVIK_MAP_HOST_LAYER_FILTER_SCOPE_H_

#include <ogrsf_frmts.h>

#include <string>
#include <vector>

namespace quarvik::map_host {

// What a reader reads of each feature: every field and the geometry, or
// only the listed attributes (OGR indexes, sorted) and maybe the geometry.
struct ReadFields {
  bool all = true;
  std::vector<int> attributes;
  bool geometry = true;
  bool operator==(const ReadFields&) const = default;

  // Only the feature ids.
  static ReadFields IdsOnly() { return {false, {}, false}; }
};

class LayerFilterScope {
 public:
  // Makes `layer` (a plain, leased layer) read `fields`, and only the
  // features whose envelope meets `box` when one is given. Reading starts
  // again at the first feature.
  explicit LayerFilterScope(OGRLayer& layer, const ReadFields& fields = {},
                            const OGREnvelope* box = nullptr);
  ~LayerFilterScope();
  LayerFilterScope(const LayerFilterScope&) = delete;
  LayerFilterScope& operator=(const LayerFilterScope&) = delete;

  // Sets the attribute filter `where` (as the layer's driver takes it: OGR's
  // filter for a file, SQL for a database); false, with GDAL's message in
  // `error` (when given), when the layer does not accept it.
  bool SetWhere(const std::string& where, std::string* error = nullptr);

  OGRLayer& layer() const { return layer_; }

 private:
  OGRLayer& layer_;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_LAYER_FILTER_SCOPE_H_

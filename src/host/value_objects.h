// SPDX-License-Identifier: MIT
// Host objects that are plain values, alike on every host: the simple fill
// symbol of an element and the selection environment of a select by shape.
#ifndef QUARVIK_HOST_VALUE_OBJECTS_H_
#define QUARVIK_HOST_VALUE_OBJECTS_H_

#include <cstdint>

#include "host/host.h"

namespace quarvik::host {

// Style 0 solid (the default), 1 hollow.
class SimpleFillSymbol : public ISimpleFillSymbol {
 public:
  void SetStyle(int32_t style) override { style_ = style; }
  int32_t Style() const override { return style_; }

 private:
  int32_t style_ = 0;
};

// Both methods start at 1 (the shape intersects the feature).
class SelectionEnvironment : public ISelectionEnvironment {
 public:
  int32_t LinearSelectionMethod() const override { return linear_; }
  void SetLinearSelectionMethod(int32_t method) override { linear_ = method; }
  int32_t AreaSelectionMethod() const override { return area_; }
  void SetAreaSelectionMethod(int32_t method) override { area_ = method; }

 private:
  int32_t linear_ = kSpatialRelIntersects;
  int32_t area_ = kSpatialRelIntersects;
};

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_VALUE_OBJECTS_H_

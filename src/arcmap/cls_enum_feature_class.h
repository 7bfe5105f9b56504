// clsEnumFeatureClass: the selection-set enumerator as a public class of the
// library, offering the host's feature enumeration (IEnumFeature) and its own
// Create. The walking itself is selection::EnumFeatureClass.
#ifndef QUARVIK_ARCMAP_CLS_ENUM_FEATURE_CLASS_H_
#define QUARVIK_ARCMAP_CLS_ENUM_FEATURE_CLASS_H_

#include <memory>

#include "arcmap/com_object.h"
#include "arcmap/interfaces.h"
#include "selection/enum_feature_class.h"

namespace quarvik::arcmap {

class clsEnumFeatureClass
    : public ComObject<IEnumFeature, IClsEnumFeatureClass> {
 public:
  clsEnumFeatureClass() = default;

  // IClsEnumFeatureClass:
  void Create(const std::shared_ptr<ISelectionSet>& selection_set) override;

  // IEnumFeature:
  std::shared_ptr<IFeature> Next() override;
  void Reset() override;

 private:
  selection::EnumFeatureClass features_;
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_CLS_ENUM_FEATURE_CLASS_H_

// SPDX-License-Identifier: MIT
// clsEnumFeatureClass: the selection-set enumerator as a public class of the
// library, offering the host's feature enumeration (IEnumFeature) and its own
// Create. The walking itself is selection::EnumFeatureClass.
#ifndef QUARVIK_LIBRARY_CLS_ENUM_FEATURE_CLASS_H_
#define QUARVIK_LIBRARY_CLS_ENUM_FEATURE_CLASS_H_

#include <memory>

#include "library/com_object.h"
#include "library/interfaces.h"
#include "selection/enum_feature_class.h"

namespace quarvik::library {

class clsEnumFeatureClass
    : public ComObject<IEnumFeature, IClsEnumFeatureClass> {
 public:
  clsEnumFeatureClass() = default;

  // IClsEnumFeatureClass:
  void Create(
      const std::shared_ptr<host::ISelectionSet>& selection_set) override;

  // IEnumFeature:
  std::shared_ptr<host::IFeature> Next() override;
  void Reset() override;

 private:
  selection::EnumFeatureClass features_;
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLS_ENUM_FEATURE_CLASS_H_

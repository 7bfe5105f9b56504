// SPDX-License-Identifier: MIT
#include "library/cls_enum_feature_class.h"

#include "library/classes.h"

namespace quarvik::library {

// Forwards the enumeration calls to features_, which is the object's only state: Create hands it
// the selection set, and Next and Reset then work on that same member.
void clsEnumFeatureClass::Create(
    const std::shared_ptr<host::ISelectionSet>& selection_set) {
  features_.Create(selection_set);
}

std::shared_ptr<host::IFeature> clsEnumFeatureClass::Next() {
  return features_.Next();
}

void clsEnumFeatureClass::Reset() { features_.Reset(); }

host::ComPtr<host::IUnknown> CreateEnumFeatureClass(
    hand_off::ActionContext& library) {
  (void)library;  // the enumerator needs nothing of the library
  auto enumerator = MakeComObject<clsEnumFeatureClass>();
  // Detach hands the reference over and Adopt takes it without adding another.
  return host::ComPtr<host::IUnknown>::Adopt(
      static_cast<IEnumFeature*>(enumerator.Detach()));
}

}  // namespace quarvik::library

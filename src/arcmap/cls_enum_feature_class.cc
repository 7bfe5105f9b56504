/*
 * Forwards each enumerator call to features_, which holds the selection set and does the walking.
 */
#include "arcmap/cls_enum_feature_class.h"

#include "arcmap/classes.h"

namespace quarvik::arcmap {

void clsEnumFeatureClass::Create(
    const std::shared_ptr<ISelectionSet>& selection_set) {
  features_.Create(selection_set);
}

std::shared_ptr<IFeature> clsEnumFeatureClass::Next() {
  return features_.Next();
}

void clsEnumFeatureClass::Reset() { features_.Reset(); }

ComPtr<IUnknown> CreateEnumFeatureClass(LibraryContext& library) {
  (void)library;  // the enumerator needs nothing of the library
  // The cast picks the interface whose IUnknown is handed out; Detach and Adopt pass the one
  // reference to the caller.
  auto enumerator = MakeComObject<clsEnumFeatureClass>();
  return ComPtr<IUnknown>::Adopt(
      static_cast<IEnumFeature*>(enumerator.Detach()));
}

}  // namespace quarvik::arcmap

#include "selection/enum_feature_class.h"

#include <string>

#include "platform/error.h"

namespace quarvik::selection {

void EnumFeatureClass::Create(
    const std::shared_ptr<host::ISelectionSet>& selection_set) {
  if (!selection_set) RaiseNotCreated();
  // The whole set, recycling off.
  auto cursor = host::TryQueryHost<host::IFeatureCursor>(
      selection_set->Search(/*recycling=*/false));
  if (!cursor) RaiseNotCreated();
  selection_set_ = selection_set;
  cursor_ = std::move(cursor);
}

std::shared_ptr<host::IFeature> EnumFeatureClass::Next() {
  if (!cursor_) RaiseNotCreated();
  return cursor_->NextFeature();
}

void EnumFeatureClass::Reset() {
  if (!cursor_) RaiseNotCreated();
  // Taken as a feature cursor without Create's test: another kind of cursor
  // is a type mismatch.
  cursor_ = host::QueryHost<host::IFeatureCursor>(
      selection_set_->Search(/*recycling=*/false));
}

void EnumFeatureClass::RaiseNotCreated() {
  throw platform::RuntimeError(kNotCreatedNumber,
                               std::string(kNotCreatedSource),
                               std::string(kNotCreatedDescription));
}

}  // namespace quarvik::selection

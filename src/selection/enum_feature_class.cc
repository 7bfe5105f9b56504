// SPDX-License-Identifier: MIT
#include "selection/enum_feature_class.h"

#include <string>
#include <utility>

#include "platform/error.h"

namespace quarvik::selection {

void EnumFeatureClass::Create(
    const std::shared_ptr<host::ISelectionSet>& selection_set) {
  if (!selection_set) RaiseNotCreated();
  // The whole set, recycling off.
  auto cursor =
      host::TryQueryHost<host::IFeatureCursor>(SearchSet(*selection_set));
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
  cursor_ = host::QueryHost<host::IFeatureCursor>(SearchSet(*selection_set_));
}

std::shared_ptr<host::IFeatureBlockCursor> EnumFeatureClass::BlockCursor()
    const {
  if (!cursor_) RaiseNotCreated();
  return host::TryQueryHost<host::IFeatureBlockCursor>(cursor_);
}

void EnumFeatureClass::SetSubFields(std::vector<int32_t> sub_fields) {
  sub_fields_ = std::move(sub_fields);
}

std::shared_ptr<host::ICursor> EnumFeatureClass::SearchSet(
    host::ISelectionSet& set) const {
  // The whole set, recycling off.
  if (sub_fields_.empty()) return set.Search(/*recycling=*/false);
  return set.SearchSubFields(/*recycling=*/false, sub_fields_);
}

void EnumFeatureClass::RaiseNotCreated() {
  throw platform::RuntimeError(kNotCreatedNumber,
                               std::string(kNotCreatedSource),
                               std::string(kNotCreatedDescription));
}

}  // namespace quarvik::selection

// SPDX-License-Identifier: MIT
// EnumFeatureClass: walks the features of one host selection set, one after
// another, and starts over on Reset.
//
// The set is read through a fresh cursor with recycling off, so every feature
// handed out is an object of its own and stays intact after the next one is
// asked for. Every use before a successful Create raises the class's own
// not-created error. A Create that fails keeps the set and the cursor held
// before, so the object never walks one set while holding another.
#ifndef QUARVIK_SELECTION_ENUM_FEATURE_CLASS_H_
#define QUARVIK_SELECTION_ENUM_FEATURE_CLASS_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace quarvik::selection {

// The not-created error: severity error, facility ITF (the interface's own
// codes), code 513.
inline constexpr int32_t kNotCreatedNumber = static_cast<int32_t>(0x80040201u);
inline constexpr std::string_view kNotCreatedSource = "EnumFeatureClass";
inline constexpr std::string_view kNotCreatedDescription =
    "Create has not been called with a valid selection set.";

class EnumFeatureClass {
 public:
  // Switches to `selection_set`. A set whose search gives no feature cursor
  // (a table without geometry), or no set at all, raises the not-created
  // error; a failing host search raises its own error. On failure nothing
  // held before changes.
  void Create(const std::shared_ptr<host::ISelectionSet>& selection_set);

  // The next feature of the set, or empty when it is exhausted.
  std::shared_ptr<host::IFeature> Next();

  // Searches the held set again: the next Next returns its first feature.
  void Reset();

  // The cursor of the held set where it hands out its features in blocks as
  // well (host::IFeatureBlockCursor), else empty; valid until the next Create
  // or Reset, and read through it instead of Next.
  std::shared_ptr<host::IFeatureBlockCursor> BlockCursor() const;

  // The fields the caller reads from the features (positions in the field
  // list): the following Create and Reset search the set for those only, so
  // the host may leave the others unread. Empty: whole features.
  void SetSubFields(std::vector<int32_t> sub_fields);

 private:
  [[noreturn]] static void RaiseNotCreated();
  std::shared_ptr<host::ICursor> SearchSet(host::ISelectionSet& set) const;

  std::shared_ptr<host::ISelectionSet> selection_set_;
  std::shared_ptr<host::IFeatureCursor> cursor_;
  std::vector<int32_t> sub_fields_;
};

}  // namespace quarvik::selection

#endif  // QUARVIK_SELECTION_ENUM_FEATURE_CLASS_H_

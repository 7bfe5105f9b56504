// SPDX-License-Identifier: MIT
// The selection-set enumerator over the embedded host's selection sets.
#include "selection/enum_feature_class.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/value.h"
#include "selection_fixture.h"

namespace quarvik::selection {
namespace {

using testing::MapJson;

class SelectionEnumTest : public testing::SelectionTest {
 protected:
  void SetUp() override {
    WritePointLayer(
        "data/borings.geojson",
        {R"({"name": "A"})", R"({"name": "B"})", R"({"name": "C"})"});
    WritePointLayer("data/wells.geojson",
                    {R"({"name": "W1"})", R"({"name": "W2"})"});
    dir_.WriteFile("data/table.csv", "name,value\nT1,1\nT2,2\n");
    LoadMap(MapJson(
        R"({"name": "Borings", "source": "data/borings.geojson", "selection": [1, 2, 3]},)"
        R"({"name": "Empty", "source": "data/borings.geojson", "selection": []},)"
        R"({"name": "Wells", "source": "data/wells.geojson", "selection": [2]},)"
        R"({"name": "Table", "source": "data/table.csv", "selection": [1, 2]})"));
  }

  std::shared_ptr<host::ISelectionSet> Borings() const {
    return SelectionSetOf(0);
  }
  std::shared_ptr<host::ISelectionSet> EmptySet() const {
    return SelectionSetOf(1);
  }
  std::shared_ptr<host::ISelectionSet> Wells() const {
    return SelectionSetOf(2);
  }
  std::shared_ptr<host::ISelectionSet> Table() const {
    return SelectionSetOf(3);
  }

  // The feature's "name", or "(end)" for the empty reference.
  std::string Name(const std::shared_ptr<host::IFeature>& feature) const {
    if (!feature) return "(end)";
    return platform::ValueToText(
        feature->Value(feature->Fields()->FindField("name")), env_.Regional());
  }
};

// Runs `call` and checks that it raised the error of that number, source and
// description.
void ExpectRaises(const std::function<void()>& call, int32_t number,
                  std::string_view source, std::string_view description) {
  try {
    call();
    ADD_FAILURE() << "no error raised";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), number);
    EXPECT_EQ(error.source(), source);
    EXPECT_EQ(error.description(), description);
  }
}

// The not-created error: 0x80040201 as a signed 32-bit number.
void ExpectNotCreated(const std::function<void()>& call) {
  static_assert(static_cast<int32_t>(0x80040201u) == -2147220991);
  ExpectRaises(call, -2147220991, "EnumFeatureClass",
               "Create has not been called with a valid selection set.");
}

TEST_F(SelectionEnumTest, NextAndResetBeforeCreateRaiseNotCreated) {
  EnumFeatureClass features;
  ExpectNotCreated([&] { features.Next(); });
  ExpectNotCreated([&] { features.Reset(); });
}

TEST_F(SelectionEnumTest, EmptySetEndsAtOnce) {
  EnumFeatureClass features;
  features.Create(EmptySet());
  EXPECT_EQ(Name(features.Next()), "(end)");
}

TEST_F(SelectionEnumTest, ThreeFeaturesThenEndThenResetStartsOver) {
  EnumFeatureClass features;
  features.Create(Borings());
  EXPECT_EQ(Name(features.Next()), "A");
  EXPECT_EQ(Name(features.Next()), "B");
  EXPECT_EQ(Name(features.Next()), "C");
  EXPECT_EQ(Name(features.Next()), "(end)");
  features.Reset();
  EXPECT_EQ(Name(features.Next()), "A");
  // Reset in the middle starts over as well.
  features.Reset();
  EXPECT_EQ(Name(features.Next()), "A");
  EXPECT_EQ(Name(features.Next()), "B");
}

TEST_F(SelectionEnumTest, SecondCreateSwitchesToTheOtherSet) {
  EnumFeatureClass features;
  features.Create(Borings());
  EXPECT_EQ(Name(features.Next()), "A");
  features.Create(Wells());
  EXPECT_EQ(Name(features.Next()), "W2");
  EXPECT_EQ(Name(features.Next()), "(end)");
  features.Reset();
  EXPECT_EQ(Name(features.Next()), "W2");
}

TEST_F(SelectionEnumTest, TableWithoutGeometryIsRefused) {
  EnumFeatureClass features;
  ExpectNotCreated([&] { features.Create(Table()); });
  ExpectNotCreated([&] { features.Next(); });
  ExpectNotCreated([&] { features.Reset(); });
}

TEST_F(SelectionEnumTest, FailedCreateKeepsTheSetAndCursorHeldBefore) {
  EnumFeatureClass features;
  features.Create(Borings());
  EXPECT_EQ(Name(features.Next()), "A");
  ExpectNotCreated([&] { features.Create(Table()); });
  ExpectNotCreated([&] { features.Create(nullptr); });
  // Still walking the borings, where it left off ...
  EXPECT_EQ(Name(features.Next()), "B");
  // ... and Reset searches the borings again, not the refused table.
  features.Reset();
  EXPECT_EQ(Name(features.Next()), "A");
}

// A host selection set in front of another: records the recycling flag of
// each search and, once told to, fails every search with a host error.
class WatchedSet : public host::ISelectionSet {
 public:
  static constexpr int32_t kHostFailure = static_cast<int32_t>(0x80004005u);

  explicit WatchedSet(std::shared_ptr<host::ISelectionSet> real)
      : real_(std::move(real)) {}

  int32_t Count() const override { return real_->Count(); }
  std::shared_ptr<host::ICursor> Search(bool recycling) override {
    searches_.push_back(recycling);
    if (failing_) {
      throw platform::RuntimeError(kHostFailure, "Host", "The search failed");
    }
    return real_->Search(recycling);
  }

  void StartFailing() { failing_ = true; }
  const std::vector<bool>& searches() const { return searches_; }

 private:
  std::shared_ptr<host::ISelectionSet> real_;
  std::vector<bool> searches_;
  bool failing_ = false;
};

void ExpectHostFailure(const std::function<void()>& call) {
  ExpectRaises(call, WatchedSet::kHostFailure, "Host", "The search failed");
}

TEST_F(SelectionEnumTest, CreateAndResetEachSearchOnceWithRecyclingOff) {
  auto set = std::make_shared<WatchedSet>(Borings());
  EnumFeatureClass features;
  features.Create(set);
  EXPECT_EQ(set->searches(), std::vector<bool>{false});
  EXPECT_EQ(Name(features.Next()), "A");
  EXPECT_EQ(set->searches().size(), 1u);  // Next searches nothing
  features.Reset();
  EXPECT_EQ(set->searches(), (std::vector<bool>{false, false}));
  EXPECT_EQ(Name(features.Next()), "A");
}

TEST_F(SelectionEnumTest, FailingSearchReachesTheCallerAndChangesNothing) {
  // A failing Create keeps the set and the cursor held before.
  auto failing = std::make_shared<WatchedSet>(Wells());
  failing->StartFailing();
  EnumFeatureClass features;
  features.Create(Borings());
  EXPECT_EQ(Name(features.Next()), "A");
  ExpectHostFailure([&] { features.Create(failing); });
  EXPECT_EQ(Name(features.Next()), "B");
  features.Reset();
  EXPECT_EQ(Name(features.Next()), "A");

  // A failing Reset keeps the cursor where it was.
  auto set = std::make_shared<WatchedSet>(Borings());
  features.Create(set);
  EXPECT_EQ(Name(features.Next()), "A");
  set->StartFailing();
  ExpectHostFailure([&] { features.Reset(); });
  EXPECT_EQ(Name(features.Next()), "B");
}

TEST_F(SelectionEnumTest, FeatureStaysIntactAfterTheNextNext) {
  EnumFeatureClass features;
  features.Create(Borings());
  const auto first = features.Next();
  const auto second = features.Next();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(Name(first), "A");
  EXPECT_EQ(Name(second), "B");
  // The shapes are distinct too: the first feature kept its own point.
  const auto first_point = host::QueryHost<host::IPoint>(first->Shape());
  const auto second_point = host::QueryHost<host::IPoint>(second->Shape());
  EXPECT_DOUBLE_EQ(first_point->X(), 10);
  EXPECT_DOUBLE_EQ(second_point->X(), 11);
}

}  // namespace
}  // namespace quarvik::selection

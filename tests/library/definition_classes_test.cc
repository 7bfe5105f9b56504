// SPDX-License-Identifier: MIT
// The extension, the toolbar and the menu: fixed answers, the extension
// state, and the item list.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "library/cls_ext_menu_bar.h"
#include "library/cls_ext_tool_bar.h"
#include "library/cls_morvane_ext.h"
#include "library/com_object.h"
#include "platform/error.h"

namespace quarvik::library {
namespace {

// The host's item definition as a test sees it: every identifier given.
class RecordingItemDef : public host::IItemDef {
 public:
  // Copies the text, so the record does not depend on how long the caller's view stays valid.
  // Repeats and order are kept, and an empty list means SetId was not called.
  void SetId(std::string_view prog_id) override { ids.emplace_back(prog_id); }
  std::vector<std::string> ids;
};

// An item definition that refuses every identifier, as a host may.
class RefusingItemDef : public host::IItemDef {
 public:
  void SetId(std::string_view) override {
    // The code is above INT32_MAX, so it is cast to the signed type the error carries; the test
    // that catches it casts back to compare in hexadecimal.
    throw platform::RuntimeError(static_cast<int32_t>(0x80070057u), "host",
                                 "The parameter is incorrect.");
  }
};

const std::vector<std::string> kExpectedItems = {
    "Quarvik2005ArcGIS.clsExtSelectByLine",
    "Quarvik2005ArcGIS.clsExtInsertSelection",
    "Quarvik2005ArcGIS.clsExtMorvaneHotlink",
};

TEST(MorvaneExtTest, FixedTextsAndNewStateZero) {
  host::ComPtr<clsMorvaneExt> ext = MakeComObject<clsMorvaneExt>();
  EXPECT_EQ(ext->Name(), "MorvaneExtension");
  EXPECT_EQ(ext->ProductName(), "Quarvik2005 Extension");
  EXPECT_EQ(ext->Description(), "This is an extension to Quarvik2005.");
  EXPECT_EQ(ext->State(), 0);
}

TEST(MorvaneExtTest, EachWriteReplacesTheState) {
  // The last write wins whatever came before: {1, 2} ends at 2 and {2, 1} at 1. Negative and
  // extreme values must come back as given, so clamping the state or reducing it to a flag would
  // fail.
  struct Case {
    std::vector<int32_t> writes;
    int32_t expected;
  };
  const Case cases[] = {
      {{1}, 1},
      {{1, 2}, 2},
      {{2, 1}, 1},
      {{1, 0}, 0},
      {{-1}, -1},
      {{INT32_MAX}, INT32_MAX},
      {{INT32_MIN}, INT32_MIN},
      {{1, 1, 1}, 1},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps the state of one case out of the next.
    host::ComPtr<clsMorvaneExt> ext = MakeComObject<clsMorvaneExt>();
    for (int32_t value : c.writes) ext->SetState(value);
    EXPECT_EQ(ext->State(), c.expected)
        << "after " << c.writes.size() << " writes";
  }
}

TEST(MorvaneExtTest, StartupAndShutdownChangeNothing) {
  host::ComPtr<clsMorvaneExt> ext = MakeComObject<clsMorvaneExt>();
  // A non-zero state is set first, because a call that reset the state to its initial 0 would
  // otherwise go unnoticed.
  ext->SetState(7);
  for (const platform::Variant& data :
       {platform::Variant(platform::Empty{}),
        platform::Variant(platform::Null{}),
        platform::Variant(std::string("anything")),
        platform::Variant(int32_t{1})}) {
    ext->Startup(data);
    EXPECT_EQ(ext->State(), 7);
  }
  ext->Shutdown();
  EXPECT_EQ(ext->State(), 7);
}

// The toolbar and the menu share everything but their texts.
struct BarCase {
  const char* label;
  // A plain function pointer, so the lambdas given for it cannot capture anything.
  host::ComPtr<host::IUnknown> (*make)();
  const char* name;
  const char* caption;
};

void PrintTo(const BarCase& c, std::ostream* out) { *out << c.label; }

// The bar's members through whichever bar interface it offers.
struct BarView {
  // One of the two pointers is set, since each bar class refuses the other's interface. The
  // members forward to the toolbar when it is there and otherwise use the menu unchecked, so a
  // view with neither must not be called.
  host::ComPtr<IToolBarDef> toolbar;
  host::ComPtr<IMenuDef> menu;
  std::string Name() { return toolbar ? toolbar->Name() : menu->Name(); }
  std::string Caption() {
    return toolbar ? toolbar->Caption() : menu->Caption();
  }
  int32_t ItemCount() {
    return toolbar ? toolbar->ItemCount() : menu->ItemCount();
  }
  void GetItemInfo(int32_t pos, host::IItemDef& def) {
    toolbar ? toolbar->GetItemInfo(pos, def) : menu->GetItemInfo(pos, def);
  }
};

class BarTest : public ::testing::TestWithParam<BarCase> {
 protected:
  // The IUnknown pointer ends with this function; the interface pointer in the returned view keeps
  // the object alive. The interface the class does not offer comes back null.
  BarView View() {
    host::ComPtr<host::IUnknown> object = GetParam().make();
    return {host::QueryInterface<IToolBarDef>(object),
            host::QueryInterface<IMenuDef>(object)};
  }
};

TEST_P(BarTest, FixedTexts) {
  BarView bar = View();
  ASSERT_TRUE(bar.toolbar || bar.menu);
  EXPECT_EQ(bar.Name(), GetParam().name);
  EXPECT_EQ(bar.Caption(), GetParam().caption);
  EXPECT_EQ(bar.ItemCount(), 3);
}

TEST_P(BarTest, PositionsZeroToTwoGiveTheItemList) {
  BarView bar = View();
  // Asked twice: the bar keeps no state between calls.
  for (int round = 0; round < 2; ++round) {
    RecordingItemDef def;
    // Identifiers are collected in the order of the positions, so comparing with the expected list
    // checks both which item sits at each position and that each call gives exactly one.
    for (int32_t pos = 0; pos < bar.ItemCount(); ++pos) {
      bar.GetItemInfo(pos, def);
    }
    EXPECT_EQ(def.ids, kExpectedItems) << "round " << round;
  }
}

TEST_P(BarTest, PositionsOutsideTheListLeaveTheItemUntouched) {
  BarView bar = View();
  // 3 is the first position past the end and -1 the last before the start. The two extremes would
  // expose arithmetic on the position that wraps round into the valid range.
  for (int32_t pos : {3, -1, 4, 100, INT32_MAX, INT32_MIN}) {
    RecordingItemDef def;
    EXPECT_NO_THROW(bar.GetItemInfo(pos, def)) << pos;
    EXPECT_TRUE(def.ids.empty()) << pos;
  }
}

TEST_P(BarTest, ARefusingItemDefinitionFailsBackToTheHost) {
  BarView bar = View();
  RefusingItemDef def;
  try {
    // Position 1 is inside the list, so the definition is asked and throws. The error must pass
    // through the bar unchanged; if the call returns normally, FAIL ends the test.
    bar.GetItemInfo(1, def);
    FAIL() << "the refusal was swallowed";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(static_cast<uint32_t>(error.number()), 0x80070057u);
  }
  // Outside the list the definition is never asked, so nothing fails.
  EXPECT_NO_THROW(bar.GetItemInfo(3, def));
}

// The labels become the last part of the test names, as in Bars/BarTest.FixedTexts/ToolBar, so
// they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Bars, BarTest,
    ::testing::Values(BarCase{"ToolBar",
                              [] {
                                return host::ComPtr<host::IUnknown>(
                                    MakeComObject<clsExtToolBar>());
                              },
                              "Quarvik2005 Extension Toolbar",
                              "Quarvik2005 Extension Toolbar"},
                      BarCase{"MenuBar",
                              [] {
                                return host::ComPtr<host::IUnknown>(
                                    MakeComObject<clsExtMenuBar>());
                              },
                              "Quarvik2005 Extension Menubar", "Quarvik2005"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BarsTest, ToolbarAndMenuListTheSameItemsInTheSameOrder) {
  host::ComPtr<clsExtToolBar> toolbar = MakeComObject<clsExtToolBar>();
  host::ComPtr<clsExtMenuBar> menu = MakeComObject<clsExtMenuBar>();
  // Stops the test on unequal counts, because the loop below uses the toolbar's count to ask both
  // bars.
  ASSERT_EQ(toolbar->ItemCount(), menu->ItemCount());
  for (int32_t pos = 0; pos < toolbar->ItemCount(); ++pos) {
    RecordingItemDef from_toolbar;
    RecordingItemDef from_menu;
    toolbar->GetItemInfo(pos, from_toolbar);
    menu->GetItemInfo(pos, from_menu);
    EXPECT_EQ(from_toolbar.ids, from_menu.ids) << pos;
  }
}

}  // namespace
}  // namespace quarvik::library

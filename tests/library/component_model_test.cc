// SPDX-License-Identifier: MIT
// The component model: interfaces asked for by identifier, reference
// counts, the class table and the class objects of the entry point.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "library/class_factory.h"
#include "library/classes.h"
#include "library/com_object.h"
#include "library/entry_points.h"
#include "library/interfaces.h"
#include "library/library.h"
#include "library/server.h"
#include "platform/test_env.h"

namespace quarvik::library {
namespace {

// Exercises the library's objects as a host would, through reference-counted interface pointers,
// and checks which identifiers answer, how counts move and what the class table and class objects
// hand out. Tests get an object either by prog id through Create, which looks the class up in the
// table and calls its create function with the shared library_ context, or through GetClassObject
// and a factory. SetUp points that context at the test environment and records the live object
// count. TearDown expects the same count, so a reference leaked in a test body fails that test.
class ComponentModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_.env = &env_;
    // A baseline, not an assumed zero, keeps objects that were alive before the test out of the
    // comparison.
    baseline_ = LiveObjectCount();
  }
  void TearDown() override { EXPECT_EQ(LiveObjectCount(), baseline_); }

  // Yields null for a prog id the table lacks, so a caller that cannot be sure of the name asserts
  // on the pointer first.
  host::ComPtr<host::IUnknown> Create(std::string_view prog_id) {
    const ClassInfo* info = FindClassByProgId(prog_id);
    if (info == nullptr) return nullptr;
    return info->create(library_);
  }

  platform::TestEnv env_;
  hand_off::ActionContext library_;
  int32_t baseline_ = 0;
};

// The interfaces each definition class offers, and some it must refuse.
struct InterfaceCase {
  std::string_view prog_id;
  std::vector<std::string_view> offered;
  std::vector<std::string_view> refused;
};

// The near misses "iextension", "IExtension " and "" show that interface identifiers must match
// exactly, case and trailing space included, whereas prog ids are found in either case.
const InterfaceCase kInterfaceCases[] = {
    {kProgIdMorvaneExt,
     {"IUnknown", "IExtension", "IExtensionConfig", "_clsMorvaneExt"},
     {"ICommand", "ITool", "IToolBarDef", "IMenuDef", "IRootLevelMenu",
      "IClassFactory", "iextension", "IExtension ", ""}},
    {kProgIdExtToolBar,
     {"IUnknown", "IToolBarDef", "_clsExtToolBar"},
     {"IMenuDef", "IRootLevelMenu", "IExtension", "ICommand",
      "_clsExtMenuBar"}},
    {kProgIdExtMenuBar,
     {"IUnknown", "IMenuDef", "IRootLevelMenu", "_clsExtMenuBar"},
     {"IToolBarDef", "IExtensionConfig", "ICommand", "_clsExtToolBar"}},
};

TEST_F(ComponentModelTest, OfferedInterfacesAnswerAndOthersAreRefused) {
  for (const InterfaceCase& c : kInterfaceCases) {
    host::ComPtr<host::IUnknown> object = Create(c.prog_id);
    ASSERT_TRUE(object) << c.prog_id;
    for (std::string_view iid : c.offered) {
      void* raw = object->QueryInterface(iid);
      EXPECT_NE(raw, nullptr) << c.prog_id << " " << iid;
      // A successful query adds a reference, and a void pointer has no owner to drop it. It can be
      // given back through object because the count belongs to the object, not to one interface;
      // without this TearDown would still count the object as alive.
      if (raw != nullptr) object->Release();
    }
    for (std::string_view iid : c.refused) {
      EXPECT_EQ(object->QueryInterface(iid), nullptr)
          << c.prog_id << " '" << iid << "'";
    }
  }
}

TEST_F(ComponentModelTest, EveryInterfaceLeadsBackToTheSameObject) {
  host::ComPtr<host::IUnknown> object = Create(kProgIdMorvaneExt);
  auto config = host::QueryInterface<IExtensionConfig>(object);
  auto extension = host::QueryInterface<IExtension>(config);
  ASSERT_TRUE(config && extension);
  // Asking any interface for IUnknown must give one and the same pointer, since callers compare
  // those pointers to decide whether two interfaces belong to one object.
  EXPECT_EQ(host::QueryInterface<host::IUnknown>(config).get(), object.get());
  EXPECT_EQ(host::QueryInterface<host::IUnknown>(extension).get(),
            object.get());
  // State written through one interface is the object's state.
  config->SetState(1);
  EXPECT_EQ(host::QueryInterface<IExtensionConfig>(extension)->State(), 1);
}

TEST_F(ComponentModelTest, ReferencesKeepTheObjectAndTheLastReleaseEndsIt) {
  host::ComPtr<host::IUnknown> object = Create(kProgIdExtToolBar);
  EXPECT_EQ(LiveObjectCount(), baseline_ + 1);
  host::IUnknown* raw = object.get();
  // The smart pointer holds the first reference, so this one makes two. After the refused query
  // the next AddRef must say three; four would mean the refusal had counted. Two releases then
  // leave only the smart pointer's reference.
  EXPECT_EQ(raw->AddRef(), 2u);
  // A refused interface adds no reference.
  EXPECT_EQ(raw->QueryInterface("IMenuDef"), nullptr);
  EXPECT_EQ(raw->AddRef(), 3u);
  EXPECT_EQ(raw->Release(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
  {
    host::ComPtr<IToolBarDef> toolbar =
        host::QueryInterface<IToolBarDef>(object);
    // Only the toolbar pointer holds the object from here, and the end of this block drops that
    // last reference. After the block raw dangles and must not be used.
    object.Reset();
    EXPECT_EQ(LiveObjectCount(), baseline_ + 1) << "the interface keeps it";
    EXPECT_EQ(toolbar->ItemCount(), 3);
  }
  EXPECT_EQ(LiveObjectCount(), baseline_);
}

TEST_F(ComponentModelTest, ClassTableHoldsTheSevenClassesOnce) {
  const std::set<std::string> expected = {
      "Quarvik2005ArcGIS.clsEnumFeatureClass",
      "Quarvik2005ArcGIS.clsExtMorvaneHotlink",
      "Quarvik2005ArcGIS.clsExtSelectByLine",
      "Quarvik2005ArcGIS.clsExtToolBar",
      "Quarvik2005ArcGIS.clsMorvaneExt",
      "Quarvik2005ArcGIS.clsExtInsertSelection",
      "Quarvik2005ArcGIS.clsExtMenuBar",
  };
  std::set<std::string> prog_ids;
  std::set<std::string> clsids;
  const std::regex guid(
      R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
  for (const ClassInfo& info : ClassTable()) {
    prog_ids.emplace(info.prog_id);
    clsids.emplace(info.clsid);
    EXPECT_TRUE(std::regex_match(std::string(info.clsid), guid)) << info.clsid;
    // Every class can be made and answers as itself.
    host::ComPtr<host::IUnknown> object = info.create(library_);
    EXPECT_TRUE(object) << info.prog_id;
  }
  EXPECT_EQ(prog_ids, expected);
  // A set drops repeats, so a row listed twice would still pass the prog id comparison, but it
  // would leave fewer class ids than rows and fail here.
  EXPECT_EQ(clsids.size(), ClassTable().size());
}

TEST_F(ComponentModelTest, ClassesAreFoundWithoutRegardToCase) {
  EXPECT_EQ(FindClassByProgId("quarvik2005arcgis.CLSMORVANEEXT"),
            FindClassByProgId(kProgIdMorvaneExt));
  ASSERT_NE(FindClassByClsid("{1e378c7f-a5f9-4b0f-a8c4-9acf6cf667fc}"),
            nullptr);
  EXPECT_EQ(FindClassByClsid("{1e378c7f-a5f9-4b0f-a8c4-9acf6cf667fc}")->prog_id,
            kProgIdMorvaneExt);
  // One character too many and one too few: the whole name has to match, not a prefix.
  EXPECT_EQ(FindClassByProgId("Quarvik2005ArcGIS.clsMorvaneExt2"), nullptr);
  EXPECT_EQ(FindClassByProgId("Quarvik2005ArcGIS.clsMorvaneEx"), nullptr);
  EXPECT_EQ(FindClassByClsid(""), nullptr);
}

TEST_F(ComponentModelTest, ClassObjectMakesObjectsOfItsClass) {
  void* raw = nullptr;
  // The temporary string supplies the terminated text the call takes and lives until the full
  // statement ends, which is long enough for the call.
  ASSERT_EQ(GetClassObject(library_, std::string(kClsidMorvaneExt).c_str(),
                           "IClassFactory", &raw),
            kSOk);
  // The pointer handed out already carries a reference, so Adopt takes it over without adding
  // another.
  auto factory =
      host::ComPtr<IClassFactory>::Adopt(static_cast<IClassFactory*>(raw));
  EXPECT_EQ(CanUnloadNow(), kSFalse) << "the class object is alive";

  auto first =
      host::ComPtr<IExtensionConfig>::Adopt(static_cast<IExtensionConfig*>(
          factory->CreateInstance("IExtensionConfig")));
  auto second =
      host::ComPtr<IExtensionConfig>::Adopt(static_cast<IExtensionConfig*>(
          factory->CreateInstance("IExtensionConfig")));
  ASSERT_TRUE(first && second);
  first->SetState(1);
  EXPECT_EQ(second->State(), 0) << "each object has its own state";

  // An interface the class lacks: no object, and none left alive.
  const int32_t alive = LiveObjectCount();
  EXPECT_EQ(factory->CreateInstance("IToolBarDef"), nullptr);
  EXPECT_EQ(LiveObjectCount(), alive);

  // Both objects and the factory must be gone before the unload question, since a live one keeps
  // the answer at kSFalse. Objects counted before the test would do the same, hence the condition
  // on the baseline.
  first.Reset();
  second.Reset();
  factory.Reset();
  EXPECT_EQ(CanUnloadNow(), baseline_ == 0 ? kSOk : kSFalse);
}

TEST_F(ComponentModelTest, ClassObjectRequestsThatCannotBeServed) {
  struct Case {
    const char* clsid;
    const char* iid;
    int32_t expected;
  };
  // The cases keep pointers into this string, so it has to outlive them.
  const std::string extension(kClsidMorvaneExt);
  const Case cases[] = {
      {"{00000000-0000-0000-0000-000000000000}", "IClassFactory",
       kClassENotAvailable},
      {"Quarvik2005ArcGIS.clsMorvaneExt", "IClassFactory", kClassENotAvailable},
      {extension.c_str(), "IExtension", kENoInterface},
      {nullptr, "IClassFactory", kEPointer},
      {extension.c_str(), nullptr, kEPointer},
  };
  for (const Case& c : cases) {
    // Starts as a non-null marker that is never dereferenced, so a null afterwards proves that the
    // failing call cleared the output.
    void* raw = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(GetClassObject(library_, c.clsid, c.iid, &raw), c.expected)
        << (c.clsid ? c.clsid : "null") << " " << (c.iid ? c.iid : "null");
    EXPECT_EQ(raw, nullptr);
  }
  EXPECT_EQ(
      GetClassObject(library_, extension.c_str(), "IClassFactory", nullptr),
      kEPointer);
}

}  // namespace
}  // namespace quarvik::library

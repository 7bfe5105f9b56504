// SPDX-License-Identifier: MIT
#include "library/cls_ext_morvane_hotlink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cases/hotlink_cases.h"
#include "hotlink_fixture.h"
#include "library/classes.h"
#include "library/com_object.h"
#include "library/interfaces.h"
#include "library/library.h"
#include "platform/error.h"

namespace quarvik::hotlink::testing {
namespace {

using host::ComPtr;
using host::IApplication;
using host::IMap;
using host::IMxDocument;
using library::ICommand;
using library::ITool;

using Log = std::vector<std::string>;

// Host objects in front of the embedded host's, so a test can switch the
// focus map, count document requests and see the order references go in.
// They hold each other weakly: the tool's references are the ones that count.
class LoggedMap : public IMap {
 public:
  // The log is borrowed, not owned, and must outlive this object because the destructor writes to
  // it.
  LoggedMap(std::shared_ptr<IMap> base, Log* log) : base_(base), log_(log) {}
  // Runs when the last shared reference goes, so the position of the entry in the log shows when
  // that happened.
  ~LoggedMap() override { log_->push_back("map"); }
  std::string Name() const override { return base_->Name(); }
  int32_t LayerCount() const override { return base_->LayerCount(); }
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override {
    return base_->Layer(index);
  }
  int32_t SelectionCount() const override { return base_->SelectionCount(); }
  void SelectByShape(std::shared_ptr<host::IGeometry> shape,
                     const host::ISelectionEnvironment& environment,
                     bool just_one) override {
    base_->SelectByShape(shape, environment, just_one);
  }

 private:
  std::shared_ptr<IMap> base_;
  Log* log_;
};

class LoggedDocument : public IMxDocument {
 public:
  // The base document supplies only the active view. The focus map starts empty and comes from
  // SetFocus alone.
  LoggedDocument(std::shared_ptr<IMxDocument> base, Log* log)
      : base_(base), log_(log) {}
  ~LoggedDocument() override { log_->push_back("document"); }
  // Keeps no reference, so the caller must hold the map; once it is gone, FocusMap gives null.
  void SetFocus(const std::shared_ptr<IMap>& map) { focus_ = map; }
  std::shared_ptr<IMap> FocusMap() const override { return focus_.lock(); }
  std::shared_ptr<host::IActiveView> ActiveView() const override {
    return base_->ActiveView();
  }

 private:
  std::shared_ptr<IMxDocument> base_;
  std::weak_ptr<IMap> focus_;
  Log* log_;
};

class LoggedApplication : public IApplication {
 public:
  // Takes the document weakly and the extension as an uncounted pointer, so this application keeps
  // neither alive. A null extension stands for one that is not loaded.
  LoggedApplication(std::shared_ptr<IApplication> base,
                    std::shared_ptr<host::IHostObject> document,
                    host::IUnknown* extension, Log* log)
      : base_(base), document_(document), extension_(extension), log_(log) {}
  ~LoggedApplication() override { log_->push_back("application"); }
  int document_requests() const { return document_requests_; }

  std::shared_ptr<host::IHostObject> Document() const override {
    // Counted even when the document is already gone, since the test is about how often it was
    // asked for.
    ++document_requests_;
    return document_.lock();
  }
  void SetStatusMessage(int32_t pane, std::string_view text) override {
    base_->SetStatusMessage(pane, text);
  }
  std::string StatusMessage(int32_t pane) const override {
    return base_->StatusMessage(pane);
  }
  std::shared_ptr<host::IDisplayTransformation> DisplayTransformation()
      const override {
    return base_->DisplayTransformation();
  }
  ComPtr<host::IUnknown> FindExtensionByProgId(
      std::string_view prog_id) override {
    // The comparison is exact, and another identifier gives null just as an unloaded extension
    // does.
    if (prog_id != library::kProgIdMorvaneExt) return nullptr;
    // The returned pointer holds a reference of its own; the release test depends on this to keep
    // the extension alive after the fixture lets go.
    return ComPtr<host::IUnknown>::Share(extension_);
  }
  std::shared_ptr<host::IElement> NewPolygonElement() override {
    return base_->NewPolygonElement();
  }
  std::shared_ptr<host::ISimpleFillSymbol> NewSimpleFillSymbol() override {
    return base_->NewSimpleFillSymbol();
  }
  std::shared_ptr<host::ISelectionEnvironment> NewSelectionEnvironment()
      override {
    return base_->NewSelectionEnvironment();
  }

 private:
  std::shared_ptr<IApplication> base_;
  std::weak_ptr<host::IHostObject> document_;
  host::IUnknown* extension_;
  // Mutable because Document() is const in the interface but still has to count.
  mutable int document_requests_ = 0;
  Log* log_;
};

// An extension whose state a test sets at will and whose destruction is logged. ComObject supplies
// the reference counting that decides when the destructor runs.
class FakeExtension : public library::ComObject<library::IExtensionConfig> {
 public:
  explicit FakeExtension(Log* log) : log_(log) {}
  ~FakeExtension() override { log_->push_back("extension"); }
  std::string ProductName() override { return "fake"; }
  std::string Description() override { return "fake"; }
  int32_t State() override { return state_; }
  void SetState(int32_t state) override { state_ = state; }

 private:
  Log* log_;
  int32_t state_ = 0;
};

// Puts the logged objects in front of an embedded map session holding one boring at the press
// point. The constructor prepares everything but the tool: a test calls CreateTool, then OnCreate
// and OnClick as far as it needs them.
class HotlinkToolTest : public HotlinkTest {
 protected:
  HotlinkToolTest() {
    library_.env = &env_;
    library_.location = location_;
    WriteData("borings.geojson",
              FeatureCollection(
                  {Feature(R"("BOREHOLENO": "a1")", PointGeometry(100, 700))}));
    // Only SQLDetail is given, so a hand-off from this layer carries no database or form values.
    WriteParameters("Borings", "SQLDetail=\"BOREHOLENO='&BOREHOLENO'\"\r\n");
    LoadMap({R"({"name": "Borings", "source": "data/borings.geojson"})"});
    borings_map_ = std::make_shared<LoggedMap>(target_.map, &log_);
    document_ = std::make_shared<LoggedDocument>(target_.document, &log_);
    // Without this call FocusMap would give null, as the logged document does not ask its base for
    // the focus.
    document_->SetFocus(borings_map_);
    extension_ = library::MakeComObject<FakeExtension>(&log_);
    application_ = std::make_shared<LoggedApplication>(
        map_application_, document_,
        static_cast<library::IExtensionConfig*>(extension_.get()), &log_);
  }

  // Both members refer to the same tool object, so it lives until both are reset. The local
  // reference ends with this function.
  void CreateTool() {
    ComPtr<host::IUnknown> object = library::CreateExtMorvaneHotlink(library_);
    command_ = host::QueryInterface<ICommand>(object);
    tool_ = host::QueryInterface<ITool>(object);
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(command_);
    ASSERT_TRUE(tool_);
  }

  // The reported position whose moved point is map point (100, 700).
  void PressOnBoring() { tool_->OnMouseDown(1, 0, 85, 85); }

  // Declared first so that it is destroyed last: the members below may write their entries while
  // the fixture is torn down.
  Log log_;
  hand_off::ActionContext library_;
  std::shared_ptr<LoggedMap> borings_map_;
  std::shared_ptr<LoggedDocument> document_;
  ComPtr<FakeExtension> extension_;
  std::shared_ptr<LoggedApplication> application_;
  ComPtr<ICommand> command_;
  ComPtr<ITool> tool_;
};

// No OnCreate comes before these calls, so the properties must be readable without an application.
TEST_F(HotlinkToolTest, FixedProperties) {
  CreateTool();
  EXPECT_EQ(command_->Name(), "Morvane_MorvaneHotlink");
  EXPECT_EQ(command_->Caption(), "Quarvik2005 Hotlink");
  EXPECT_EQ(command_->Tooltip(), "Quarvik2005 Hotlink");
  EXPECT_EQ(command_->Message(), "Quarvik2005 Hotlink");
  EXPECT_EQ(command_->Category(), "Morvane");
  EXPECT_EQ(command_->HelpFile(), "");
  EXPECT_EQ(command_->HelpContextID(), 0);
  EXPECT_FALSE(command_->Checked());
  EXPECT_TRUE(tool_->Deactivate());
  EXPECT_FALSE(tool_->OnContextMenu(10, 10));
}

TEST_F(HotlinkToolTest, OffersItsInterfacesByIdentifier) {
  CreateTool();
  // The queries start from either pointer, since each interface must lead to the others. The last
  // two ask for interfaces this tool does not offer and must give null.
  EXPECT_TRUE(host::QueryInterface<host::IUnknown>(command_));
  EXPECT_TRUE(host::QueryInterface<ITool>(command_));
  EXPECT_TRUE(host::QueryInterface<ICommand>(tool_));
  EXPECT_TRUE(host::QueryInterface<library::IClsExtMorvaneHotlink>(tool_));
  EXPECT_FALSE(host::QueryInterface<library::IExtension>(command_));
  EXPECT_FALSE(host::QueryInterface<library::IToolBarDef>(command_));
}

TEST_F(HotlinkToolTest, CreatedFromTheClassTable) {
  // Looked up in lower case while the entry keeps its mixed case, so the search must ignore case.
  const library::ClassInfo* info =
      library::FindClassByProgId("quarvik2005arcgis.clsextmorvanehotlink");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->prog_id, "Quarvik2005ArcGIS.clsExtMorvaneHotlink");
  // Compares addresses: both lookups must reach the same table entry, not two equal ones.
  EXPECT_EQ(library::FindClassByClsid(info->clsid), info);
  ComPtr<host::IUnknown> object = info->create(library_);
  auto command = host::QueryInterface<ICommand>(object);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->Name(), "Morvane_MorvaneHotlink");
  EXPECT_TRUE(host::QueryInterface<ITool>(object));
}

TEST_F(HotlinkToolTest, EnabledExactlyWhileExtensionStateIsOne) {
  CreateTool();
  command_->OnCreate(application_);
  // Other non-zero states such as 2 and -1 count as disabled. The second 1 follows disabled
  // states, so a result remembered from an earlier call would fail.
  const struct {
    int32_t state;
    bool enabled;
  } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}, {1, true}};
  for (const auto& c : cases) {
    extension_->SetState(c.state);
    EXPECT_EQ(command_->Enabled(), c.enabled) << c.state;
  }
}

TEST_F(HotlinkToolTest, WithoutLoadedExtensionEnabledFails) {
  auto lonely = std::make_shared<LoggedApplication>(map_application_, document_,
                                                    nullptr, &log_);
  CreateTool();
  // Must succeed, as an exception here would end the test: the absent extension shows only once
  // Enabled is asked.
  command_->OnCreate(lonely);
  EXPECT_THROW(command_->Enabled(), platform::RuntimeError);
}

TEST_F(HotlinkToolTest, HookThatIsNoApplicationFailsOnCreate) {
  CreateTool();
  // Caught by hand instead of with EXPECT_THROW because the error number matters as well as the
  // type.
  try {
    command_->OnCreate(document_);
    FAIL() << "OnCreate accepted a document as its hook";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), platform::kTypeMismatch);
  }
}

TEST_F(HotlinkToolTest, DocumentThatIsNoMapDocumentFailsOnCreate) {
  // The application's current document is some other kind of document.
  auto other_document = std::make_shared<host::IHostObject>();
  // The application holds its document weakly, so the local other_document keeps it alive during
  // OnCreate.
  auto application = std::make_shared<LoggedApplication>(
      map_application_, other_document,
      static_cast<library::IExtensionConfig*>(extension_.get()), &log_);
  CreateTool();
  try {
    command_->OnCreate(application);
    FAIL() << "OnCreate accepted a document that is no map document";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), platform::kTypeMismatch);
  }
  // The later steps did not run: no extension reference, no document.
  extension_->SetState(1);
  // The state is 1, so Enabled would return true if OnCreate had fetched the extension before it
  // failed.
  EXPECT_THROW(command_->Enabled(), platform::RuntimeError);
  EXPECT_THROW(command_->OnClick(), platform::RuntimeError);
}

TEST_F(HotlinkToolTest, PressSearchesTheMapStoredAtClick) {
  CreateTool();
  command_->OnCreate(application_);
  // Stores the focus map of this moment, the one that holds the boring.
  command_->OnClick();
  // Another data frame gets the focus: the tool keeps its stored map.
  auto other = map_host::MapSession::LoadFromText(
      R"({"maps": [{"name": "Other", "extent": [0, 0, 1000, 800],
          "layers": []}]})",
      dir_.path().string(), "other.json");
  // The second session stays in a local variable and supplies a map of the same extent without
  // layers, so a press at the same position can find nothing there.
  auto other_document =
      host::QueryHost<IMxDocument>(other->Application()->Document());
  // Held here because the document keeps only a weak reference to its focus map.
  auto empty_map =
      std::make_shared<LoggedMap>(other_document->FocusMap(), &log_);
  document_->SetFocus(empty_map);
  PressOnBoring();
  // The boring exists only in the first map, so this text proves that the stored map was searched
  // and not the focused one.
  EXPECT_EQ(application_->StatusMessage(0),
            "Found something in layer 'Borings'");
  EXPECT_EQ(WorkFile(),
            cases::HotlinkDocument("", "", "", "\"BOREHOLENO='a1'\""));
  ASSERT_EQ(env_.process_starts().size(), 1u);
  EXPECT_EQ(env_.process_starts()[0].argument, "Kalvex");

  // Chosen again, it searches the new focus map.
  command_->OnClick();
  PressOnBoring();
  EXPECT_EQ(application_->StatusMessage(0), "Nothing found.");
  // Still the one start from the first press.
  EXPECT_EQ(env_.process_starts().size(), 1u);
  // The document was asked for once, in OnCreate.
  EXPECT_EQ(application_->document_requests(), 1);
}

TEST_F(HotlinkToolTest, OtherToolMembersAndMorvaneHotlinkDoNothing) {
  CreateTool();
  command_->OnCreate(application_);
  command_->OnClick();
  // A press would clear this text first, whatever its button, so its survival shows that no call
  // below ran the press action.
  application_->SetStatusMessage(0, "kept");
  tool_->OnDblClick();
  tool_->OnKeyDown(65, 0);
  tool_->OnKeyUp(65, 0);
  // Uses the button and position that would hit the boring in OnMouseDown, so doing nothing is not
  // down to a miss.
  tool_->OnMouseMove(1, 0, 85, 85);
  tool_->OnMouseUp(1, 0, 85, 85);
  tool_->Refresh(0);
  auto own = host::QueryInterface<library::IClsExtMorvaneHotlink>(command_);
  ASSERT_TRUE(own);
  // Tried with null and then with a real feature: neither may hand anything off or raise a
  // message.
  own->MorvaneHotlink(nullptr);
  auto borings = host::QueryHost<host::IFeatureLayer>(target_.map->Layer(0));
  // The empty filter lets the search return the layer's only boring.
  auto feature = borings->FeatureClass()->Search({}, false)->NextFeature();
  ASSERT_TRUE(feature);
  own->MorvaneHotlink(feature);
  EXPECT_EQ(application_->StatusMessage(0), "kept");
  EXPECT_TRUE(env_.messages().empty());
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(HotlinkToolTest, ReleasesItsReferencesInOrder) {
  CreateTool();
  command_->OnCreate(application_);
  command_->OnClick();
  // The fixture drops its own references first, so from here on the tool's are the last ones.
  borings_map_.reset();
  document_.reset();
  extension_.Reset();
  application_.reset();
  // An empty log proves that the tool holds a strong reference to each of the four, since the
  // logged objects do not keep each other alive.
  EXPECT_TRUE(log_.empty());
  // Releases one of two references to the tool; its destructor runs only after the next line.
  command_.Reset();
  tool_.Reset();
  // The order is part of the expected behaviour, so a change to how the tool releases its members
  // shows here.
  EXPECT_EQ(log_, (Log{"map", "document", "extension", "application"}));
}

}  // namespace
}  // namespace quarvik::hotlink::testing

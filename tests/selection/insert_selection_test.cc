// SPDX-License-Identifier: MIT
// The selection dialog and the save behind its Save button, on the
// embedded host.
#include "selection/insert_selection.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/test_env.h"
#include "selection/frm_insert_selection.h"
#include "selection_fixture.h"

namespace quarvik::selection {
namespace {

using testing::MapJson;
using testing::ParsesAsKalvex;
using testing::SelectionDocument;

// Checks the selection dialog's layout and what its Save button leads to: the bytes of the work
// file, the messages shown and the program started. A saving test first writes its data source,
// then loads a map that names it, and then calls Save. For the limits of the layer counter, a fake
// map, document and application are put around the session's own, so that tens of thousands of
// layers need only two layer objects.
constexpr const char* kBorings =
    R"({"name": "Borings", "source": "data/borings.geojson", "selection": [1, 2]})";

// A GeoPackage of two water works whose object-id column is plantid.
void WriteWorksWithPlantIdAsObjectId(const std::string& path) {
  // Drivers must be registered before the lookup by name can find GPKG. The ASSERT checks below
  // return from this function alone, so a caller has to test for fatal failures itself.
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  ASSERT_NE(driver, nullptr);
  // Zero raster sizes and GDT_Unknown make a dataset that holds vector layers only.
  GDALDataset* dataset =
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_NE(dataset, nullptr);
  // The FID layer option names the object-id column, which would otherwise get the driver's
  // default name. The option list belongs to the caller and is freed before the ASSERT, so a
  // failed layer creation does not leak it.
  char** options = CSLSetNameValue(nullptr, "FID", "plantid");
  OGRLayer* layer = dataset->CreateLayer("works", nullptr, wkbPoint, options);
  CSLDestroy(options);
  ASSERT_NE(layer, nullptr);
  OGRFieldDefn name("name", OFTString);
  ASSERT_EQ(layer->CreateField(&name), OGRERR_NONE);
  for (GIntBig id : {5, 8}) {
    OGRFeature feature(layer->GetLayerDefn());
    // With the FID stored as plantid, these ids are the very values expected in the saved records,
    // 5 and 8.
    feature.SetFID(id);
    feature.SetField("name", "Works");
    OGRPoint point(1.0 * id, 2.0);
    feature.SetGeometry(&point);
    ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
  }
  // Closing writes out what is still buffered and releases the file, which must happen before the
  // map opens it.
  GDALClose(dataset);
}

class SaveSelectionTest : public testing::SelectionTest {
 protected:
  // A borings layer with com, job and bor, both features selected.
  void LoadBorings() {
    WritePointLayer("data/borings.geojson",
                    {R"({"com": "C1", "job": "J1", "bor": "B1"})",
                     R"({"com": "C2", "job": "J2", "bor": "B2"})"});
    LoadMap(MapJson(kBorings));
  }

  // Nothing was handed off: no work file, no activator started.
  void ExpectNothingHandedOff() {
    EXPECT_EQ(WorkFileBytes(), "");
    EXPECT_TRUE(WorkFolderEntries().empty());
    EXPECT_TRUE(env_.process_starts().empty());
  }

  void ExpectHandedOff() {
    // An ASSERT rather than an EXPECT, because the next lines index element 0, which does not
    // exist if nothing was started.
    ASSERT_EQ(env_.process_starts().size(), 1u);
    EXPECT_EQ(env_.process_starts()[0].program, ActivatorPath());
    EXPECT_EQ(env_.process_starts()[0].argument, "F7");
  }
};

TEST_F(SaveSelectionTest, DialogDesign) {
  const frmInsertSelection& dialog = dialog_;
  EXPECT_EQ(dialog.Caption(), "Quarvik - Selection/Udvælgelse");
  EXPECT_EQ(dialog.ClientWidth(), 3675);
  EXPECT_EQ(dialog.ClientHeight(), 1740);
  EXPECT_EQ(dialog.DefaultButton(), "");
  EXPECT_EQ(dialog.CancelButton(), "");

  struct Expected {
    const char* name;
    host::ControlKind kind;
    const char* caption;
    int32_t left, top, width, height;
  };
  const Expected expected[] = {
      {"Label1", host::ControlKind::kLabel,
       "Save Borings/Water Works in selection", 240, 120, 3495, 255},
      {"txtSelection", host::ControlKind::kTextBox, "", 1920, 600, 1455, 375},
      {"Label2", host::ControlKind::kLabel, "Enter Selection:", 240, 600, 1575,
       255},
      {"cmdSave", host::ControlKind::kCommandButton, "Save", 1440, 1200, 1095,
       375},
  };
  const auto& controls = dialog.Controls();
  // Stops the test on a different count, so the loop cannot index past the end of expected.
  ASSERT_EQ(controls.size(), std::size(expected));
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(controls[i].name, expected[i].name);
    EXPECT_EQ(controls[i].kind, expected[i].kind);
    EXPECT_EQ(controls[i].caption, expected[i].caption);
    EXPECT_EQ(controls[i].left, expected[i].left);
    EXPECT_EQ(controls[i].top, expected[i].top);
    EXPECT_EQ(controls[i].width, expected[i].width);
    EXPECT_EQ(controls[i].height, expected[i].height);
    // The table is in tab order: Label1 has index 0 and cmdSave index 3.
    EXPECT_EQ(controls[i].tab_index, static_cast<int32_t>(i));
    EXPECT_EQ(controls[i].container, "");
  }
  EXPECT_TRUE(controls[0].bold);
  EXPECT_EQ(controls[0].font_name, "MS Sans Serif");
  EXPECT_DOUBLE_EQ(controls[0].font_size, 8.25);
  // Starts at 1 because the heading Label1 is the one bold control.
  for (size_t i = 1; i < controls.size(); ++i) EXPECT_FALSE(controls[i].bold);
}

TEST_F(SaveSelectionTest, EveryLoadOffers900AndAnOpenDialogKeepsItsText) {
  dialog_.Show();
  EXPECT_EQ(dialog_.Text("txtSelection"), "900");
  dialog_.SetText("txtSelection", "55");
  dialog_.Show();  // already open: only comes to the front
  EXPECT_EQ(dialog_.Text("txtSelection"), "55");
  // One, not two: the first Show loaded the dialog, and only the second brought it to the front.
  EXPECT_EQ(dialog_.FrontCount(), 1);
  dialog_.Close();
  dialog_.Show();
  // The 55 typed earlier is gone, as closing unloads the dialog and the next Show fills in the
  // default again.
  EXPECT_EQ(dialog_.Text("txtSelection"), "900");
}

// A map of `count` top-level layers: `saved` at `saved_index`,
// `filler` everywhere else. Counts the layers asked for.
class CrowdedMap : public host::IMap {
 public:
  // A saved_index of -1 matches no position, so the filler is returned throughout and the saved
  // layer is never seen.
  CrowdedMap(int32_t count, std::shared_ptr<host::ILayer> filler,
             int32_t saved_index, std::shared_ptr<host::ILayer> saved)
      : count_(count),
        filler_(std::move(filler)),
        saved_index_(saved_index),
        saved_(std::move(saved)) {}

  std::string Name() const override { return "Crowded"; }
  int32_t LayerCount() const override { return count_; }
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override {
    // Layer is const in the interface, hence the mutable counter. It counts calls, so asking twice
    // for one index adds two.
    ++asked_;
    return index == saved_index_ ? saved_ : filler_;
  }
  // Stays 1 even in the cases where no layer has a selection; the message expected there must come
  // from the walk over the layers.
  int32_t SelectionCount() const override { return 1; }
  void SelectByShape(std::shared_ptr<host::IGeometry>,
                     const host::ISelectionEnvironment&, bool) override {
    // Saving must only read the selection, so a call that would change it fails the test.
    ADD_FAILURE() << "the save selected by shape";
  }

  int32_t asked() const { return asked_; }

 private:
  int32_t count_;
  std::shared_ptr<host::ILayer> filler_;
  int32_t saved_index_;
  std::shared_ptr<host::ILayer> saved_;
  mutable int32_t asked_ = 0;
};

// A view with fixed answers: a map view, not a layout, whose Refresh does nothing.
class MapView : public host::IActiveView {
 public:
  host::Envelope Extent() const override { return {0, 0, 100, 100}; }
  void Refresh() override {}
  bool IsMap() const override { return true; }
};

// Hands out the same map and the same view on each call, so the count in CrowdedMap covers the
// whole save.
class CrowdedDocument : public host::IMxDocument {
 public:
  explicit CrowdedDocument(std::shared_ptr<host::IMap> map)
      : map_(std::move(map)) {}
  std::shared_ptr<host::IMap> FocusMap() const override { return map_; }
  std::shared_ptr<host::IActiveView> ActiveView() const override {
    return view_;
  }

 private:
  std::shared_ptr<host::IMap> map_;
  std::shared_ptr<host::IActiveView> view_ = std::make_shared<MapView>();
};

// The session's application with `document` as its current document.
class ApplicationWithDocument : public host::IApplication {
 public:
  ApplicationWithDocument(std::shared_ptr<host::IApplication> real,
                          std::shared_ptr<host::IHostObject> document)
      : real_(std::move(real)), document_(std::move(document)) {}

  // The one call answered here; the others go to the real application, so messages in the status
  // bar and new objects behave as in the session.
  std::shared_ptr<host::IHostObject> Document() const override {
    return document_;
  }
  void SetStatusMessage(int32_t pane, std::string_view text) override {
    real_->SetStatusMessage(pane, text);
  }
  std::string StatusMessage(int32_t pane) const override {
    return real_->StatusMessage(pane);
  }
  std::shared_ptr<host::IDisplayTransformation> DisplayTransformation()
      const override {
    return real_->DisplayTransformation();
  }
  host::ComPtr<host::IUnknown> FindExtensionByProgId(
      std::string_view prog_id) override {
    return real_->FindExtensionByProgId(prog_id);
  }
  std::shared_ptr<host::IElement> NewPolygonElement() override {
    return real_->NewPolygonElement();
  }
  std::shared_ptr<host::ISimpleFillSymbol> NewSimpleFillSymbol() override {
    return real_->NewSimpleFillSymbol();
  }
  std::shared_ptr<host::ISelectionEnvironment> NewSelectionEnvironment()
      override {
    return real_->NewSelectionEnvironment();
  }

 private:
  std::shared_ptr<host::IApplication> real_;
  std::shared_ptr<host::IHostObject> document_;
};

// Top-level layers are walked with a 16-bit counter.
struct CounterCase {
  const char* name;
  int32_t layer_count;
  int32_t saved_index;  // -1: no layer has a selection
  const char* message;  // null: the saved layer is handed off
  // Shows where the walk stopped: 0 means that it failed before the first layer.
  int32_t layers_asked;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const CounterCase& c, std::ostream* out) { *out << c.name; }

// Joins the saving fixture with the parameter interface that TEST_P needs for GetParam.
class SelectionLayerCounterTest
    : public SaveSelectionTest,
      public ::testing::WithParamInterface<CounterCase> {};

TEST_P(SelectionLayerCounterTest, WalkEndsAsTheCounterAllows) {
  const CounterCase& c = GetParam();
  WritePointLayer("data/works.geojson", {R"({"plantid": 1})"});
  LoadMap(MapJson(
      R"({"name": "Unselected", "source": "data/works.geojson", "selection": []},)"
      R"({"name": "Works", "source": "data/works.geojson", "selection": [1]})"));
  // Layer 0 has an empty selection and serves as filler; layer 1, with feature 1 selected, is the
  // one to be saved.
  auto map = std::make_shared<CrowdedMap>(c.layer_count, Layer(0),
                                          c.saved_index, Layer(1));
  // Wraps the session's application, so LoadMap has to come first, and must be in place before
  // Save reads the document.
  dialog_.SetApplication(std::make_shared<ApplicationWithDocument>(
      session_->Application(), std::make_shared<CrowdedDocument>(map)));
  Save();
  EXPECT_EQ(map->asked(), c.layers_asked);
  // Holds for each outcome: the dialog is unloaded after an error message as well as after a
  // hand-off.
  EXPECT_FALSE(dialog_.Loaded());
  if (c.message == nullptr) {
    EXPECT_TRUE(env_.messages().empty());
    EXPECT_EQ(
        WorkFileBytes(),
        SelectionDocument(
            "900", {R"( <SelectedItems SelectionId="900" plantid="1"/>)"}));
    ExpectHandedOff();
  } else {
    EXPECT_EQ(env_.messages(), std::vector<std::string>{c.message});
    ExpectNothingHandedOff();
  }
}

// The counter ends at 32767. With 32769 layers the last index, 32768, does not fit, so the walk
// fails before the first layer. With 32768 the last index fits and each layer is asked for, but
// the step beyond it overflows, unless the selection is found at index 32767 first. With 32767
// layers the last index is 32766, the final step reaches 32767, and the walk ends normally without
// a selection.
INSTANTIATE_TEST_SUITE_P(
    Maps, SelectionLayerCounterTest,
    ::testing::Values(
        CounterCase{"MoreLayersThanItHolds", 32769, -1, "Overflow", 0},
        CounterCase{"WalkPastItsLastValue", 32768, -1, "Overflow", 32768},
        CounterCase{"SavedLayerAtItsLastValue", 32768, 32767, nullptr, 32768},
        CounterCase{"LargestWalk", 32767, -1, "Could not find selection",
                    32767}),
    [](const ::testing::TestParamInfo<CounterCase>& info) {
      // The name becomes the end of the test's name, as in WalkEndsAsTheCounterAllows/LargestWalk,
      // so it must be unique and free of blanks and punctuation.
      return std::string(info.param.name);
    });

// The table comes first, has a selected row and even a plantid column. Were it taken, the record
// would show 77 instead of 1.
TEST_F(SaveSelectionTest, TableWithoutGeometryIsSkipped) {
  WritePointLayer("data/works.geojson", {R"({"plantid": 1})"});
  dir_.WriteFile("data/table.csv", "plantid,name\n77,T1\n");
  LoadMap(MapJson(
      R"({"name": "Table", "source": "data/table.csv", "selection": [1]},)"
      R"({"name": "Works", "source": "data/works.geojson", "selection": [1]})"));
  Save();
  EXPECT_EQ(WorkFileBytes(),
            SelectionDocument(
                "900", {R"( <SelectedItems SelectionId="900" plantid="1"/>)"}));
  ExpectHandedOff();
}

TEST_F(SaveSelectionTest, FirstFieldOfTheLayerCounts) {
  // The object-id column of this source is named plantid, so the field the
  // record needs is the layer's first field.
  std::filesystem::create_directories(dir_.path() / "data");
  // The folder is created beforehand because the driver is given a path inside it. The macro ends
  // this test if the helper failed, instead of loading a map on a broken file.
  ASSERT_NO_FATAL_FAILURE(
      WriteWorksWithPlantIdAsObjectId(dir_.Sub("data/works.gpkg")));
  LoadMap(MapJson(
      R"({"name": "Works", "source": "data/works.gpkg", "selection": [5, 8]})"));
  const auto fields =
      host::QueryHost<host::IFeatureLayer>(Layer(0))->FeatureClass()->Fields();
  // Confirms the premise of the test: index 0 is a valid find, and code that took only positive
  // indexes as found would miss it.
  ASSERT_EQ(fields->FindField("plantid"), 0);
  Save();
  // Both selected features give a record, in the order of their ids.
  EXPECT_EQ(WorkFileBytes(),
            SelectionDocument(
                "900", {R"( <SelectedItems SelectionId="900" plantid="5"/>)",
                        R"( <SelectedItems SelectionId="900" plantid="8"/>)"}));
  ExpectHandedOff();
}

}  // namespace
}  // namespace quarvik::selection

// SPDX-License-Identifier: MIT
// The save-selection command and the enumerator as the host meets them:
// created from the class table, asked for their interfaces by identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/component.h"
#include "host/dialog.h"
#include "library/classes.h"
#include "library/interfaces.h"
#include "platform/error.h"
#include "selection_fixture.h"

namespace quarvik::selection {
namespace {

using host::ComPtr;
using testing::MapJson;
using testing::SelectionDocument;

// Checks the command and the enumerator through the interfaces a host would ask for, on objects
// CreateByProgId makes from the class table; an unknown ProgID gives null there. SetUp writes a
// two-point layer, loads a map with feature 2 selected and registers the extension in the session.
// The tests share that session and set the extension's state through config_, which decides
// whether the command is enabled. Those that need the application call OnCreate first, and a save
// is judged by the work file and the recorded process starts.
ComPtr<host::IUnknown> CreateByProgId(std::string_view prog_id,
                                      hand_off::ActionContext& library) {
  const library::ClassInfo* info = library::FindClassByProgId(prog_id);
  if (info == nullptr) return nullptr;
  return info->create(library);
}

class SelectionClassesTest : public testing::SelectionTest {
 protected:
  void SetUp() override {
    // Feature ids follow the position in this list, so plantid 102 gets id 2, the one the map
    // selects. Results below can therefore hold 102 but not 101.
    WritePointLayer("data/works.geojson",
                    {R"({"plantid": 101})", R"({"plantid": 102})"});
    LoadMap(MapJson(
        R"({"name": "Works", "source": "data/works.geojson", "selection": [2]})"));
    // This comes after LoadMap because LoadMap creates session_, which AddExtension needs.
    extension_ = CreateByProgId("Quarvik2005ArcGIS.clsMorvaneExt", context_);
    ASSERT_TRUE(extension_);
    session_->AddExtension("Quarvik2005ArcGIS.clsMorvaneExt", extension_);
    config_ = host::QueryInterface<library::IExtensionConfig>(extension_);
    ASSERT_TRUE(config_);
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped early, and session_ is still null if the map never
    // loaded.
    if (session_) session_->ReleaseExtensions();
  }

  ComPtr<library::ICommand> NewCommand() {
    return host::QueryInterface<library::ICommand>(
        CreateByProgId("Quarvik2005ArcGIS.clsExtInsertSelection", context_));
  }

  ComPtr<host::IUnknown> extension_;
  ComPtr<library::IExtensionConfig> config_;
};

TEST_F(SelectionClassesTest, FixedProperties) {
  auto command = NewCommand();
  ASSERT_TRUE(command);
  const std::string caption = "Save Borings/Water Works in selection";
  EXPECT_EQ(command->Name(), "Morvane_InsertSelection");
  EXPECT_EQ(command->Caption(), caption);
  EXPECT_EQ(command->Tooltip(), caption);
  EXPECT_EQ(command->Message(), caption);
  EXPECT_EQ(command->Category(), "Morvane");
  EXPECT_EQ(command->HelpFile(), "");
  EXPECT_EQ(command->HelpContextID(), 0);
  EXPECT_FALSE(command->Checked());
  // Its own (empty) interface and the dialog it carries.
  EXPECT_TRUE(host::QueryInterface<library::IClsExtInsertSelection>(command));
  EXPECT_TRUE(host::QueryInterface<host::IDialogCommand>(command));
  EXPECT_FALSE(host::QueryInterface<library::ITool>(command));
}

TEST_F(SelectionClassesTest, EnabledExactlyWhileTheExtensionStateIsOne) {
  auto command = NewCommand();
  command->OnCreate(session_->Application());
  const struct {
    // Only 1 enables: 2 and -1 show that other non-zero values do not. The second 1 shows that the
    // state is read again after it had disabled the command.
    int32_t state;
    bool enabled;
  } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}, {1, true}};
  for (const auto& c : cases) {
    config_->SetState(c.state);
    EXPECT_EQ(command->Enabled(), c.enabled) << "state " << c.state;
  }
}

TEST_F(SelectionClassesTest, ClickShowsTheDialogAndSaveHandsOff) {
  config_->SetState(1);
  auto command = NewCommand();
  command->OnCreate(session_->Application());
  auto dialog_command = host::QueryInterface<host::IDialogCommand>(command);
  // One reference serves the whole test, through the close and the reopening. Fetching it does not
  // load the dialog; the click does.
  host::DialogModel& dialog = dialog_command->Dialog();
  EXPECT_FALSE(dialog.Loaded());

  command->OnClick();
  ASSERT_TRUE(dialog.Loaded());
  EXPECT_EQ(dialog.Caption(), "Quarvik - Selection/Udvælgelse");
  EXPECT_EQ(dialog.Text("txtSelection"), "900");
  // The number differs from the initial 900, so a second click that loaded the dialog afresh would
  // show up as 900.
  dialog.SetText("txtSelection", "31");
  command->OnClick();  // open: only comes to the front
  EXPECT_EQ(dialog.Text("txtSelection"), "31");
  EXPECT_EQ(dialog.FrontCount(), 1);

  dialog.Click("cmdSave");
  EXPECT_FALSE(dialog.Loaded());
  // The typed 31 becomes the SelectionId, and the one selected feature gives the one record line.
  EXPECT_EQ(WorkFileBytes(),
            SelectionDocument(
                "31", {R"( <SelectedItems SelectionId="31" plantid="102"/>)"}));
  // An ASSERT, since the next line indexes the first element and must not run on an empty list.
  ASSERT_EQ(env_.process_starts().size(), 1u);
  EXPECT_EQ(env_.process_starts()[0].argument, "F7");

  // Reopened after the close: the initial value again, the same application.
  command->OnClick();
  // The typed 31 did not survive the close. The process starts add up over both saves, hence 2
  // below.
  EXPECT_EQ(dialog.Text("txtSelection"), "900");
  dialog.Click("cmdSave");
  EXPECT_EQ(env_.process_starts().size(), 2u);
}

TEST_F(SelectionClassesTest, OnCreateWithAHookThatIsNoApplicationFails) {
  auto command = NewCommand();
  try {
    command->OnCreate(nullptr);
    // FAIL returns from the test, so the handler below runs only when OnCreate threw.
    FAIL() << "OnCreate accepted an empty hook";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), platform::kTypeMismatch);
  }
}

TEST_F(SelectionClassesTest, ReleasingTheCommandReleasesTheExtension) {
  // AddRef returns the new count, so a pair of AddRef and Release reads the count and leaves it as
  // it was. Each of the three readings is one above the resting count, which cancels out when they
  // are compared.
  const uint32_t before = extension_->AddRef();
  extension_->Release();
  {
    // The inner block ends the command's life before the last reading. While it lives, the
    // extension's count is higher by exactly one.
    auto command = NewCommand();
    command->OnCreate(session_->Application());
    const uint32_t held = extension_->AddRef();
    extension_->Release();
    EXPECT_EQ(held, before + 1);
  }
  const uint32_t after = extension_->AddRef();
  extension_->Release();
  EXPECT_EQ(after, before);
}

TEST_F(SelectionClassesTest, EnumeratorThroughItsInterfaces) {
  auto object =
      CreateByProgId("Quarvik2005ArcGIS.clsEnumFeatureClass", context_);
  // Both pointers lead to the same object: Create through one sets what Next reads through the
  // other.
  auto enumeration = host::QueryInterface<library::IEnumFeature>(object);
  auto own = host::QueryInterface<library::IClsEnumFeatureClass>(object);
  ASSERT_TRUE(enumeration && own);

  try {
    enumeration->Next();
    FAIL() << "Next before Create succeeded";
  } catch (const platform::RuntimeError& error) {
    // The constant is too large for int32_t, so the cast turns it into the negative number
    // -2147220991, the form in which number() is compared.
    EXPECT_EQ(error.number(), static_cast<int32_t>(0x80040201u));
    EXPECT_EQ(error.source(), "EnumFeatureClass");
  }

  own->Create(SelectionSetOf(0));
  auto feature = enumeration->Next();
  ASSERT_TRUE(feature);
  EXPECT_EQ(platform::ValueToText(
                feature->Value(feature->Fields()->FindField("plantid")),
                env_.Regional()),
            "102");
  // With one feature selected, the second Next gives null to mark the end, and Reset starts over
  // from the first.
  EXPECT_FALSE(enumeration->Next());
  enumeration->Reset();
  EXPECT_TRUE(enumeration->Next());
}

}  // namespace
}  // namespace quarvik::selection

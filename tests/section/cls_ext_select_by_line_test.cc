// SPDX-License-Identifier: MIT
#include "library/cls_ext_select_by_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "library/classes.h"
#include "library/interfaces.h"
#include "platform/error.h"
#include "section/frm_select_by_line.h"
#include "section_fixture.h"

namespace quarvik::section::testing {
namespace {

using host::ComPtr;
using host::IUnknown;

// Runs the select-by-line command through the interfaces its host uses, from its fixed texts to a
// finished hand-off. Start loads the map, puts the extension into the session and creates the
// command. A test then calls OnCreate with the application before OnClick, because that call
// supplies the application to the command and to its dialog. Dialog reaches the dialog the command
// owns, and extension_ stays at hand so that a test can change the state that Enabled reads.
class SectionCommandTest : public SectionTest {
 protected:
  // A map with the Borings layer and the library's extension loaded, in
  // state `state`; the command created by its class entry.
  void Start(int32_t state) {
    LoadLineMap("LINESTRING (900 1000, 1100 1000)");
    extension_ = library::CreateMorvaneExt(context_);
    host::QueryInterface<library::IExtensionConfig>(extension_)
        ->SetState(state);
    // The command finds the extension through the session, so it has to be added here: with none
    // loaded, Enabled throws.
    session_->AddExtension(library::kProgIdMorvaneExt, extension_);
    // Creating through the class entry also checks that the ProgID is registered and that its
    // create function works.
    command_ = host::QueryInterface<library::ICommand>(
        library::FindClassByProgId(library::kProgIdExtSelectByLine)
            ->create(context_));
    ASSERT_TRUE(command_);
  }

  host::DialogModel& Dialog() {
    return host::QueryInterface<host::IDialogCommand>(command_)->Dialog();
  }

  ComPtr<IUnknown> extension_;
  ComPtr<library::ICommand> command_;
};

TEST_F(SectionCommandTest, FixedProperties) {
  Start(1);
  const std::string caption = "Select Borings/Water Works from line";
  EXPECT_EQ(command_->Name(), "Morvane_SelectByLine");
  EXPECT_EQ(command_->Caption(), caption);
  EXPECT_EQ(command_->Tooltip(), caption);
  EXPECT_EQ(command_->Message(), caption);
  EXPECT_EQ(command_->Category(), "Morvane");
  EXPECT_EQ(command_->HelpFile(), "");
  EXPECT_EQ(command_->HelpContextID(), 0);
  EXPECT_FALSE(command_->Checked());
}

TEST_F(SectionCommandTest, OffersItsInterfacesOnly) {
  Start(1);
  for (std::string_view iid :
       {IUnknown::kIid, library::ICommand::kIid, host::IDialogCommand::kIid,
        library::IClsExtSelectByLine::kIid}) {
    void* found = command_->QueryInterface(iid);
    EXPECT_NE(found, nullptr) << iid;
    // A successful query adds a reference, which is given back at once; a refused one has added
    // nothing to release.
    if (found != nullptr) command_->Release();
  }
  EXPECT_EQ(command_->QueryInterface(library::ITool::kIid), nullptr);
  EXPECT_EQ(command_->QueryInterface(library::IExtension::kIid), nullptr);
}

TEST_F(SectionCommandTest, EnabledExactlyWhileTheExtensionStateIsOne) {
  Start(0);
  command_->OnCreate(session_->Application());
  auto config = host::QueryInterface<library::IExtensionConfig>(extension_);
  // The values 2 and -1 show that only 1 enables, not just any non-zero state; the final 1 shows
  // that the command comes back after being disabled.
  for (int32_t state : {0, 1, 2, -1, 1}) {
    config->SetState(state);
    EXPECT_EQ(command_->Enabled(), state == 1) << state;
  }
}

// Start is left out on purpose, since it would load the extension whose absence is tested here.
TEST_F(SectionCommandTest, WithoutLoadedExtensionEnabledFailsBackToTheHost) {
  LoadLineMap("LINESTRING (900 1000, 1100 1000)");
  command_ = host::QueryInterface<library::ICommand>(
      library::CreateExtSelectByLine(context_));
  command_->OnCreate(session_->Application());
  EXPECT_THROW(command_->Enabled(), platform::RuntimeError);
}

TEST_F(SectionCommandTest, HookThatIsNotAnApplicationFailsOnCreate) {
  Start(1);
  try {
    // A plain host object is a valid pointer of the wrong type, so this exercises the type check
    // and not a null check.
    command_->OnCreate(std::make_shared<host::IHostObject>());
    FAIL() << "OnCreate accepted a hook that is no application";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), 13);
  }
  // The dialog got no application: its list stays empty, silently.
  command_->OnClick();
  EXPECT_TRUE(Dialog().Loaded());
  EXPECT_TRUE(Dialog().ListItems(kLayerList).empty());
  EXPECT_TRUE(env_.messages().empty());
}

TEST_F(SectionCommandTest, ClickShowsTheDialogAndOnlyBringsAnOpenOneForward) {
  Start(1);
  command_->OnCreate(session_->Application());
  EXPECT_FALSE(Dialog().Loaded());  // not loaded by OnCreate
  command_->OnClick();
  // The reference stays usable across Cancel: closing unloads the dialog, and the next click loads
  // the same model again.
  host::DialogModel& dialog = Dialog();
  EXPECT_TRUE(dialog.Loaded());
  EXPECT_EQ(dialog.Caption(), "Pellaro - Section");
  EXPECT_EQ(dialog.ListItems(kLayerList), std::vector<std::string>{"Borings"});
  dialog.SetText(kJobBox, "J7");
  command_->OnClick();
  EXPECT_EQ(dialog.FrontCount(), 1);
  EXPECT_EQ(dialog.Text(kJobBox), "J7");
  dialog.Click(kCancelButton);
  command_->OnClick();
  // The initial text is back, so J7 was dropped by the reload after Cancel, while the click on the
  // open dialog had kept it.
  EXPECT_EQ(dialog.Text(kJobBox), "ArcGIS");
}

TEST_F(SectionCommandTest, OkFromTheCommandsDialogHandsOffF6) {
  Start(1);
  command_->OnCreate(session_->Application());
  command_->OnClick();
  Dialog().SetListIndex(kLayerList, 0);
  Dialog().Click(kOkButton);
  ASSERT_EQ(env_.process_starts().size(), 1u);
  EXPECT_EQ(env_.process_starts()[0].argument, "F6");
  EXPECT_TRUE(ParsesAsKalvex(WorkFileBytes(), nullptr));
}

TEST_F(SectionCommandTest, ReleasingTheCommandReleasesItsReferences) {
  Start(1);
  command_->OnCreate(session_->Application());
  // A weak pointer adds nothing to use_count, so the test does not disturb the number it measures.
  const std::weak_ptr<host::IApplication> application = session_->Application();
  const long uses_with_command = application.use_count();
  // AddRef returns the count after adding, so one is taken off: with 3 references it returns 4,
  // and 3 is stored. The Release that follows undoes the probe.
  const uint32_t extension_refs_with_command = extension_->AddRef() - 1;
  extension_->Release();

  command_.Reset();
  EXPECT_EQ(application.use_count(), uses_with_command - 2);  // command, dialog
  // The test and the session still hold the extension, so the count falls by the command's one
  // reference and the object lives on.
  EXPECT_EQ(extension_->AddRef() - 1, extension_refs_with_command - 1);
  extension_->Release();
}

}  // namespace
}  // namespace quarvik::section::testing

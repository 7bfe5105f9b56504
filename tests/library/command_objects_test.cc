// SPDX-License-Identifier: MIT
// The library's items side by side on the embedded host: all three follow
// the extension's state, each dialog command keeps a dialog of its own, and
// a released command lets go of its extension reference before its
// application reference.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/dialog.h"
#include "library/classes.h"
#include "library/com_object.h"
#include "library/interfaces.h"
#include "library/library.h"
#include "map_host/map_session.h"
#include "platform/test_env.h"
#include "section/frm_select_by_line.h"
#include "selection/frm_insert_selection.h"
#include "support/temp_dir.h"

namespace quarvik::library {
namespace {

// An extension that notes how many references the application had left
// each time one of its own references was released.
class WatchingExtension : public ComObject<IExtensionConfig> {
 public:
  explicit WatchingExtension(std::weak_ptr<host::IApplication> application)
      : application_(std::move(application)) {}
  std::string ProductName() override { return "watching"; }
  std::string Description() override { return "watching"; }
  int32_t State() override { return 1; }
  void SetState(int32_t) override {}
  uint32_t Release() override {
    application_uses_at_release.push_back(application_.use_count());
    return ComObject::Release();
  }

  std::vector<long> application_uses_at_release;

 private:
  std::weak_ptr<host::IApplication> application_;
};

class CommandObjectsTest : public ::testing::Test {
 protected:
  CommandObjectsTest() {
    library_.env = &env_;
    session_ = map_host::MapSession::LoadFromText(
        R"({"maps": [{"name": "Layers", "extent": [0, 0, 10, 10],
            "layers": []}]})",
        dir_.path().string(), "map.json");
    extension_ = CreateMorvaneExt(library_);
    host::QueryInterface<IExtensionConfig>(extension_)->SetState(1);
    session_->AddExtension(kProgIdMorvaneExt, extension_);
  }
  ~CommandObjectsTest() override { session_->ReleaseExtensions(); }

  host::ComPtr<ICommand> Create(std::string_view prog_id) {
    return host::QueryInterface<ICommand>(
        FindClassByProgId(prog_id)->create(library_));
  }
  static host::DialogModel& DialogOf(const host::ComPtr<ICommand>& command) {
    return host::QueryInterface<host::IDialogCommand>(command)->Dialog();
  }

  quarvik::testing::TempDir dir_;
  platform::TestEnv env_;
  hand_off::ActionContext library_;
  std::unique_ptr<map_host::MapSession> session_;
  host::ComPtr<host::IUnknown> extension_;
};

TEST_F(CommandObjectsTest, EachKeepsItsOwnDialogAndBothCanBeOpenAtOnce) {
  host::ComPtr<ICommand> section = Create(kProgIdExtSelectByLine);
  host::ComPtr<ICommand> selection = Create(kProgIdExtInsertSelection);
  section->OnCreate(session_->Application());
  selection->OnCreate(session_->Application());
  ASSERT_TRUE(section->Enabled() && selection->Enabled());

  section->OnClick();
  selection->OnClick();
  host::DialogModel& section_dialog = DialogOf(section);
  host::DialogModel& selection_dialog = DialogOf(selection);
  EXPECT_NE(&section_dialog, &selection_dialog);
  EXPECT_TRUE(section_dialog.Loaded());
  EXPECT_TRUE(selection_dialog.Loaded());
  EXPECT_EQ(section_dialog.Caption(), "Pellaro - Section");
  EXPECT_EQ(selection_dialog.Caption(), "Quarvik - Selection/Udvælgelse");

  // A click on one brings only that one forward, its contents unchanged.
  section_dialog.SetText(section::kJobBox, "J7");
  selection_dialog.SetText(selection::kSelectionTextBox, "31");
  section->OnClick();
  EXPECT_EQ(section_dialog.FrontCount(), 1);
  EXPECT_EQ(selection_dialog.FrontCount(), 0);
  EXPECT_EQ(section_dialog.Text(section::kJobBox), "J7");
  EXPECT_EQ(selection_dialog.Text(selection::kSelectionTextBox), "31");

  // Closing one leaves the other open.
  section_dialog.Close();
  EXPECT_FALSE(section_dialog.Loaded());
  EXPECT_TRUE(selection_dialog.Loaded());
  // A second command of the same class has a dialog of its own too.
  host::ComPtr<ICommand> other_selection = Create(kProgIdExtInsertSelection);
  EXPECT_NE(&DialogOf(other_selection), &selection_dialog);
  EXPECT_FALSE(DialogOf(other_selection).Loaded());
  EXPECT_TRUE(env_.messages().empty());
}

TEST_F(CommandObjectsTest,
       AllThreeItemsFollowTheExtensionStateFromItsFirstValue) {
  // A new extension, as the host creates it: state 0.
  host::ComPtr<host::IUnknown> fresh = CreateMorvaneExt(library_);
  auto config = host::QueryInterface<IExtensionConfig>(fresh);
  session_->AddExtension(kProgIdMorvaneExt, fresh);
  std::vector<host::ComPtr<ICommand>> items;
  for (std::string_view prog_id :
       {kProgIdExtSelectByLine, kProgIdExtInsertSelection,
        kProgIdExtMorvaneHotlink}) {
    items.push_back(Create(prog_id));
    items.back()->OnCreate(session_->Application());
  }
  const auto expect_all = [&items, &config](bool enabled) {
    for (const host::ComPtr<ICommand>& item : items) {
      EXPECT_EQ(item->Enabled(), enabled)
          << item->Name() << " at state " << config->State();
    }
  };
  EXPECT_EQ(config->State(), 0);
  expect_all(false);
  const struct {
    int32_t state;
    bool enabled;
  } writes[] = {{1, true}, {2, false}, {1, true}, {-1, false}, {0, false}};
  for (const auto& write : writes) {
    config->SetState(write.state);
    expect_all(write.enabled);
  }
  items.clear();
  session_->AddExtension(kProgIdMorvaneExt, extension_);
}

TEST_F(CommandObjectsTest, ReleaseTheExtensionBeforeTheApplication) {
  for (std::string_view prog_id :
       {kProgIdExtSelectByLine, kProgIdExtInsertSelection}) {
    auto application = session_->Application();
    auto watching = MakeComObject<WatchingExtension>(application);
    session_->AddExtension(kProgIdMorvaneExt, watching);
    host::ComPtr<ICommand> command = Create(prog_id);
    command->OnCreate(application);
    EXPECT_TRUE(command->Enabled());
    const std::weak_ptr<host::IApplication> watched = application;
    const long uses_with_command = watched.use_count();
    application.reset();
    watching->application_uses_at_release.clear();

    command.Reset();
    // The command's one extension reference went while the command still
    // held the application (its own and the dialog's references).
    ASSERT_EQ(watching->application_uses_at_release.size(), 1u) << prog_id;
    EXPECT_EQ(watching->application_uses_at_release[0], uses_with_command - 1)
        << prog_id;
    EXPECT_EQ(watched.use_count(), uses_with_command - 3) << prog_id;
    session_->AddExtension(kProgIdMorvaneExt, extension_);
  }
}

}  // namespace
}  // namespace quarvik::library

// SPDX-License-Identifier: MIT
// The selection dialog's Save on the host under test: the record line a
// layer's fields give, the typed selection number, escaping, regional
// settings, which layer's selection is saved, and what a failure says and
// leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "action_suite.h"
#include "cases/selection_cases.h"
#include "cases/selection_number_cases.h"
#include "selection/frm_insert_selection.h"

namespace quarvik::actions {
namespace {

using cases::RecordCase;
using cases::SelectionCase;
using cases::SelectionNumberCase;

// Runs the selection dialog's Save on an opened scene and compares messages, document, process
// start and work folder afterwards. OpenLayers must come before Save, because it gives dialog_ the
// application. Three table-driven suites cover whole scenes, the record line that given field
// values produce, and the typed number; the single tests take away a folder, the activator or the
// install root, or save repeatedly. As a member of the derived class, dialog_ is destroyed before
// the base class closes the host.
class SelectionSuite : public ActionSuite {
 protected:
  // The base class is constructed first, so context_ is complete when the dialog receives it.
  SelectionSuite() : dialog_(context_) {}

  void OpenLayers(std::vector<contract::SceneLayer> layers,
                  bool layout_active = false) {
    contract::Scene scene = NewScene(std::move(layers));
    scene.layout_active = layout_active;
    Open(scene);
    dialog_.SetApplication(application_);
  }
  // Opens the dialog, types `text` unless it is null, presses Save.
  void Save(const char* text = nullptr) {
    // Shown on each call, since a finished save unloads the dialog and a test may save several
    // times.
    dialog_.Show();
    // With null the box keeps what Show put there; tests that save this way on the boring layer
    // expect the number 900.
    if (text != nullptr) dialog_.SetText(selection::kSelectionTextBox, text);
    dialog_.Click(selection::kSaveButton);
  }
  void ExpectOnlyTheWorkFileInWork() {
    // Compares the whole listing, so a leftover file beside the work file fails as well.
    EXPECT_EQ(WorkFolderEntries(), std::vector<std::string>{"Quarvik2005.shl"});
  }

  selection::frmInsertSelection dialog_;
};

class SelectionSave : public SelectionSuite,
                      public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionSave, LeavesItsDocumentAndMessages) {
  const SelectionCase& c = GetParam();
  if (c.comma_decimals) UseDecimalComma();
  if (c.previous != nullptr) WriteWorkFile(c.previous);
  OpenLayers(c.layers, c.layout_active);
  application_->SetStatusMessage(0, "earlier text");
  // Armed after the scene is open and just before Save, so that the fault is in place for the save
  // and not for the setting up.
  Arm(c.fault);
  Save(c.text);

  EXPECT_EQ(env_->messages(), c.messages);
  EXPECT_EQ(dialog_.Loaded(), c.dialog_open_after);
  if (c.dialog_open_after && c.text != nullptr) {
    EXPECT_EQ(dialog_.Text(selection::kSelectionTextBox), c.text);
  }
  if (c.document.empty()) {
    ExpectNothingHandedOff(c.previous);
    // With no document expected, the folder must be as it was: empty if the case began without a
    // work file, otherwise holding that file alone.
    if (c.previous == nullptr) {
      EXPECT_TRUE(WorkFolderEntries().empty());
    } else {
      ExpectOnlyTheWorkFileInWork();
    }
  } else {
    ExpectHandedOff("F7", c.document);
    ExpectOnlyTheWorkFileInWork();
    EXPECT_EQ(application_->StatusMessage(0), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionSave,
                         ::testing::ValuesIn(cases::SelectionCases()),
                         CaseName());

class SelectionRecordLine : public SelectionSuite,
                            public ::testing::WithParamInterface<RecordCase> {};

TEST_P(SelectionRecordLine, TwoEqualFeaturesGiveTwoEqualLines) {
  const RecordCase& c = GetParam();
  // Both features carry the same values, so anything carried over from the first line into the
  // second would make the two differ.
  OpenLayers(
      {cases::SelectionLayer("L", c.fields, {c.values, c.values}, {1, 2})});
  Save();
  EXPECT_TRUE(env_->messages().empty());
  ExpectHandedOff("F7", cases::SelectionDocument("900", {c.record, c.record}));
  ExpectOnlyTheWorkFileInWork();
}

INSTANTIATE_TEST_SUITE_P(Forms, SelectionRecordLine,
                         ::testing::ValuesIn(cases::RecordCases()), CaseName());

class SelectionNumber
    : public SelectionSuite,
      public ::testing::WithParamInterface<SelectionNumberCase> {};

TEST_P(SelectionNumber, TypedTextBecomesTheNumberOrAMessage) {
  const SelectionNumberCase& c = GetParam();
  OpenLayers({cases::SelectionBorings()});
  Save(c.text);
  EXPECT_FALSE(dialog_.Loaded());
  // A number in the row means the text is accepted, and it must appear in the document and in its
  // records alike. Null means the text is refused with the row's message. The dialog closes in
  // both cases.
  if (c.number != nullptr) {
    EXPECT_TRUE(env_->messages().empty());
    ExpectHandedOff("F7", cases::SelectionDocument(
                              c.number, cases::BoringRecords(c.number)));
  } else {
    EXPECT_EQ(env_->messages(), std::vector<std::string>{c.message});
    ExpectNothingHandedOff();
    EXPECT_TRUE(WorkFolderEntries().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, SelectionNumber,
                         ::testing::ValuesIn(cases::kSelectionNumberCases),
                         CaseName());

TEST_F(SelectionSuite, MissingWorkFolderShowsTheErrorAndStartsNothing) {
  OpenLayers({cases::SelectionBorings()});
  std::filesystem::remove_all(sandbox_.NativeWorkFolder());
  Save();
  EXPECT_EQ(env_->messages(), std::vector<std::string>{"Path not found"});
  EXPECT_TRUE(env_->process_starts().empty());
  EXPECT_FALSE(dialog_.Loaded());
  // The save must not create the folder again on its own.
  EXPECT_FALSE(std::filesystem::exists(sandbox_.NativeWorkFolder()));
}

TEST_F(SelectionSuite, MissingActivatorLeavesTheCompleteDocument) {
  OpenLayers({cases::SelectionBorings()});
  std::filesystem::remove(sandbox_.NativeActivator());
  Save();
  EXPECT_EQ(env_->messages(),
            std::vector<std::string>{"Could not find program Tondrake: " +
                                     ActivatorPath()});
  // The document is already written when the activator is found missing, so it stays complete
  // although nothing is started.
  EXPECT_EQ(WorkFile(),
            cases::SelectionDocument("900", cases::BoringRecords("900")));
  EXPECT_TRUE(env_->process_starts().empty());
  EXPECT_FALSE(dialog_.Loaded());
}

TEST_F(SelectionSuite, SecondSaveReplacesTheFirst) {
  OpenLayers({cases::SelectionBorings()});
  Save("1");
  Save("2");
  const std::string second =
      cases::SelectionDocument("2", cases::BoringRecords("2"));
  EXPECT_EQ(WorkFile(), second);
  // The same number again: the same document, delete statement and all.
  Save("2");
  EXPECT_EQ(WorkFile(), second);
  ExpectOnlyTheWorkFileInWork();
  // One start for each of the three saves, including the last, whose document equals the one
  // before it.
  EXPECT_EQ(env_->process_starts().size(), 3u);
}

TEST_F(SelectionSuite, NoInstallRootKeepsTheDialogOpen) {
  OpenLayers({cases::SelectionBorings()});
  // The remembered location and the store are both emptied, leaving nowhere to find the root. The
  // new environment is made after WriteStore, and context_ must then point to it because the old
  // one is destroyed.
  context_.location = {};
  sandbox_.WriteStore("");
  env_ = sandbox_.NewEnv();
  context_.env = env_.get();
  application_->SetStatusMessage(0, "earlier text");
  Save("12");
  EXPECT_EQ(
      env_->messages(),
      std::vector<std::string>{
          "Could not find path to Morvane in Registry - program aborted."});
  EXPECT_TRUE(dialog_.Loaded());
  EXPECT_EQ(dialog_.Text(selection::kSelectionTextBox), "12");
  // The status is cleared on this path too, although the dialog stays open with the typed 12 still
  // in its box.
  EXPECT_EQ(application_->StatusMessage(0), "");
  ExpectNothingHandedOff();
}

// The install root is read from the settings store at the first save.
TEST_F(SelectionSuite, InstallRootFromTheStoreOnFirstSave) {
  OpenLayers({cases::SelectionBorings()});
  // Only the remembered location is emptied; the store is left as the sandbox set it up, so the
  // save can fill the location in and carry on.
  context_.location = {};
  Save();
  EXPECT_EQ(context_.location.install_root, sandbox_.root());
  EXPECT_EQ(context_.location.work_file_path, sandbox_.work_file());
  EXPECT_TRUE(env_->messages().empty());
  ExpectHandedOff("F7",
                  cases::SelectionDocument("900", cases::BoringRecords("900")));
}

}  // namespace
}  // namespace quarvik::actions

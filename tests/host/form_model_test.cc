// SPDX-License-Identifier: MIT
#include "host/form_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace quarvik::host {
namespace {

// Drives a small probe form through its life (shown, typed into, clicked, closed, shown again) and
// checks the state and the hook calls that result. Def and ProbeDesign build the design, and
// ProbeForm hands it to FormModel, whose Show, Click and Close lead back into its overrides. These
// append to `events`, so comparing that vector checks which hooks ran and in what order. Each test
// makes its own form, so no events carry over.
ControlDef Def(std::string name, ControlKind kind, std::string caption,
               int32_t tab_index) {
  ControlDef def{};
  def.name = std::move(name);
  def.kind = kind;
  def.caption = std::move(caption);
  def.left = def.top = 0;
  def.width = def.height = 10;
  def.tab_index = tab_index;
  return def;
}

// The tests lean on these names, captions and positions: Controls()[3] must be lstItems, and the
// text box's caption "Text1" is the text it holds when the form loads.
FormDesign ProbeDesign() {
  FormDesign design;
  design.caption = "Probe";
  design.client_width = 2000;
  design.client_height = 1000;
  design.controls = {
      Def("cmdGo", ControlKind::kCommandButton, "Go", 0),
      Def("lblName", ControlKind::kLabel, "Name", 1),
      Def("txtName", ControlKind::kTextBox, "Text1", 2),
      Def("lstItems", ControlKind::kListBox, "", 3),
      Def("cmdClose", ControlKind::kCommandButton, "Close", 4),
  };
  return design;
}

// A small form with one control of each kind that records its hooks.
class ProbeForm : public FormModel {
 public:
  ProbeForm() : FormModel(ProbeDesign()) {}

  std::vector<std::string> events;

 protected:
  // The text is recorded before it is replaced, so the event shows what the box held on entry:
  // "Text1" from the design, also on a reopen after other text was typed.
  void OnLoad() override {
    events.push_back("load:" + Text("txtName"));
    SetText("txtName", "initial");
    AddListItem("lstItems", "a");
    AddListItem("lstItems", "b");
  }
  void OnClick(std::string_view control) override {
    events.push_back("click:" + std::string(control));
    // Close runs OnUnload from inside this handler. The click is logged first, hence
    // "click:cmdClose" comes before "unload".
    if (control == "cmdClose") Close();
  }
  void OnUnload() override { events.push_back("unload"); }
};

// ADD_FAILURE records a failure without throwing, so the catch below does not see it. An exception
// of another type passes through and fails the test in GoogleTest.
void ExpectError5(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "no error raised";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), 5);
  }
}

TEST(SectionFormModelTest, DesignIsHandedOutAsGiven) {
  ProbeForm form;
  EXPECT_EQ(form.Caption(), "Probe");
  EXPECT_EQ(form.ClientWidth(), 2000);
  EXPECT_EQ(form.ClientHeight(), 1000);
  ASSERT_EQ(form.Controls().size(), 5u);
  EXPECT_EQ(form.Controls()[3].name, "lstItems");
  EXPECT_EQ(form.DefaultButton(), "");
  EXPECT_EQ(form.CancelButton(), "");
  EXPECT_FALSE(form.Loaded());
}

TEST(SectionFormModelTest, LoadStartsFromDesignAndRunsTheHook) {
  ProbeForm form;
  form.Show();
  EXPECT_TRUE(form.Loaded());
  EXPECT_EQ(form.events, (std::vector<std::string>{"load:Text1"}));
  EXPECT_EQ(form.Text("txtName"), "initial");
  EXPECT_EQ(form.ListItems("lstItems"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(form.ListIndex("lstItems"), -1);
}

TEST(SectionFormModelTest, ShowingAnOpenFormOnlyBringsItToTheFront) {
  ProbeForm form;
  form.Show();
  form.SetText("txtName", "typed");
  form.SetListIndex("lstItems", 1);
  form.Show();
  form.Show();
  // Three calls of Show count as two: the first loads the form, the later ones bring it to the
  // front.
  EXPECT_EQ(form.FrontCount(), 2);
  EXPECT_EQ(form.events.size(), 1u);
  EXPECT_EQ(form.Text("txtName"), "typed");
  EXPECT_EQ(form.ListIndex("lstItems"), 1);
  EXPECT_EQ(form.ListItems("lstItems").size(), 2u);
}

TEST(SectionFormModelTest, CloseLosesWhatWasTypedAndReopenLoadsAgain) {
  ProbeForm form;
  form.Show();
  form.SetText("txtName", "typed");
  form.SetListIndex("lstItems", 0);
  form.Close();
  EXPECT_FALSE(form.Loaded());
  form.Close();  // closing a closed form does nothing
  form.Show();
  EXPECT_EQ(form.events,
            (std::vector<std::string>{"load:Text1", "unload", "load:Text1"}));
  EXPECT_EQ(form.Text("txtName"), "initial");
  // The list is built anew: had the old items outlived the close, OnLoad's two additions would
  // leave a, b, a, b.
  EXPECT_EQ(form.ListItems("lstItems"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(form.ListIndex("lstItems"), -1);
}

TEST(SectionFormModelTest, ClickRunsTheHandlerWhichMayClose) {
  ProbeForm form;
  form.Show();
  form.Click("cmdGo");
  EXPECT_TRUE(form.Loaded());
  form.Click("cmdClose");
  EXPECT_FALSE(form.Loaded());
  EXPECT_EQ(form.events,
            (std::vector<std::string>{"load:Text1", "click:cmdGo",
                                      "click:cmdClose", "unload"}));
}

TEST(SectionFormModelTest, WrongNamesKindsAndIndexesRaiseError5) {
  ProbeForm form;
  form.Show();
  ExpectError5([&] { form.Text("txtMissing"); });
  ExpectError5([&] { form.SetText("lblName", "x"); });
  ExpectError5([&] { form.Text("lstItems"); });
  ExpectError5([&] { form.ListItems("txtName"); });
  ExpectError5([&] { form.ListIndex("nothing"); });
  // OnLoad adds two items, so 1 is the last index and 2 lies one past the end.
  ExpectError5([&] { form.SetListIndex("lstItems", 2); });
  ExpectError5([&] { form.SetListIndex("lstItems", -2); });
  ExpectError5([&] { form.Click("txtName"); });
  ExpectError5([&] { form.Click("cmdMissing"); });
  form.Close();
  ExpectError5([&] { form.Click("cmdGo"); });
  EXPECT_EQ(form.events.back(), "unload");  // no click ran
}

}  // namespace
}  // namespace quarvik::host

// SPDX-License-Identifier: MIT
// FormModel: a dialog form as data, free of any window toolkit.
//
// A form is built from its design (caption, client size, the control table)
// and keeps the run-time state of its controls: the text of each text box,
// the entries and the chosen entry of each list box. Showing a form that is
// not loaded loads it: every control goes back to its design-time content
// and the OnLoad hook writes the form's initial values. Showing an open form
// only brings it to the front (counted). Closing unloads it, so what the user
// typed is lost. A command button's Click runs the OnClick hook.
//
// A concrete form derives from FormModel, passes its design to the
// constructor and overrides OnLoad and OnClick. A real window (or the
// command-line host) draws the form from Controls() and drives it through
// the DialogModel members.
#ifndef QUARVIK_HOST_FORM_MODEL_H_
#define QUARVIK_HOST_FORM_MODEL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dialog.h"

namespace quarvik::host {

// The design of a form as the form designer holds it.
struct FormDesign {
  std::string caption;
  int32_t client_width = 0;   // twips
  int32_t client_height = 0;  // twips
  std::vector<ControlDef> controls;
  // The command buttons that Enter and Escape press; empty: none.
  std::string default_button;
  std::string cancel_button;
};

// One control of a design: position and size in twips, relative to the frame
// named by `container` (empty: the client area), in the dialog's own font.
ControlDef MakeControl(std::string_view name, ControlKind kind,
                       std::string_view caption, int32_t left, int32_t top,
                       int32_t width, int32_t height, int32_t tab_index,
                       std::string_view container = {});

class FormModel : public DialogModel {
 public:
  explicit FormModel(FormDesign design);
  ~FormModel() override;

  FormModel(const FormModel&) = delete;
  FormModel& operator=(const FormModel&) = delete;

  // DialogModel:
  std::string Caption() const override;
  int32_t ClientWidth() const override;
  int32_t ClientHeight() const override;
  const std::vector<ControlDef>& Controls() const override;
  void Show() override;
  bool Loaded() const override;
  int32_t FrontCount() const override;
  void Close() override;

  // Text boxes only; any other name raises error 5.
  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, std::string_view text) override;
  // List boxes only; any other name raises error 5. SetListIndex takes -1
  // (no entry chosen) or the position of an entry; anything else raises 5.
  std::vector<std::string> ListItems(std::string_view control) const override;
  int32_t ListIndex(std::string_view control) const override;
  void SetListIndex(std::string_view control, int32_t index) override;
  // Command buttons of a loaded form only; anything else raises error 5.
  void Click(std::string_view control) override;

  const std::string& DefaultButton() const { return design_.default_button; }
  const std::string& CancelButton() const { return design_.cancel_button; }

 protected:
  // Writes the initial values; runs each time the form loads, after every
  // control went back to its design-time content and Loaded() turned true.
  virtual void OnLoad() {}
  // Runs when the command button `control` is pressed.
  virtual void OnClick(std::string_view control) { (void)control; }
  // Runs when the form unloads, before its controls are reset.
  virtual void OnUnload() {}

  // List box helpers for the hooks. Unknown names raise error 5.
  void AddListItem(std::string_view control, std::string_view text);
  // The text of entry `index`; raises error 5 outside 0..count-1.
  std::string ListItem(std::string_view control, int32_t index) const;

 private:
  struct ControlState {
    std::string text;
    std::vector<std::string> items;
    int32_t list_index = -1;
  };

  // Position of `control` of kind `kind` in the design; raises error 5.
  size_t Find(std::string_view control, ControlKind kind) const;
  void ResetControls();

  FormDesign design_;
  std::vector<ControlState> state_;
  bool loaded_ = false;
  int32_t front_count_ = 0;
};

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_FORM_MODEL_H_

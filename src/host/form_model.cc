// SPDX-License-Identifier: MIT
#include "host/form_model.h"

#include <utility>

#include "platform/error.h"

namespace quarvik::host {

namespace {

// Being noreturn, this may end a function such as Find that has no value left to return.
[[noreturn]] void InvalidArgument() {
  throw platform::RuntimeError::FromCatalogue(platform::kInvalidProcedureCall);
}

}  // namespace

ControlDef MakeControl(std::string_view name, ControlKind kind,
                       std::string_view caption, int32_t left, int32_t top,
                       int32_t width, int32_t height, int32_t tab_index,
                       std::string_view container) {
  ControlDef control{};
  control.name = std::string(name);
  control.kind = kind;
  control.caption = std::string(caption);
  control.left = left;
  control.top = top;
  control.width = width;
  control.height = height;
  control.tab_index = tab_index;
  control.container = std::string(container);
  return control;
}

// design_ is declared before state_ and so is initialized first, which lets state_ take its size
// from the stored design. From then on state_[i] belongs to design_.controls[i]; both vectors must
// keep the same length and order.
FormModel::FormModel(FormDesign design)
    : design_(std::move(design)), state_(design_.controls.size()) {
  ResetControls();
}

FormModel::~FormModel() = default;

std::string FormModel::Caption() const { return design_.caption; }
int32_t FormModel::ClientWidth() const { return design_.client_width; }
int32_t FormModel::ClientHeight() const { return design_.client_height; }
const std::vector<ControlDef>& FormModel::Controls() const {
  return design_.controls;
}

// loaded_ turns true before OnLoad, so the hook may already use Click, which refuses an unloaded
// form. The front count runs on across closing and reopening.
void FormModel::Show() {
  if (loaded_) {
    ++front_count_;
    return;
  }
  ResetControls();
  loaded_ = true;
  OnLoad();
}

bool FormModel::Loaded() const { return loaded_; }
int32_t FormModel::FrontCount() const { return front_count_; }

void FormModel::Close() {
  if (!loaded_) return;
  // The hook runs while loaded_ is still true and the controls still hold the user's input, so it
  // can read them. It must not call Close itself, since that would enter this function again.
  OnUnload();
  loaded_ = false;
  ResetControls();
}

std::string FormModel::Text(std::string_view control) const {
  return state_[Find(control, ControlKind::kTextBox)].text;
}

void FormModel::SetText(std::string_view control, std::string_view text) {
  state_[Find(control, ControlKind::kTextBox)].text = std::string(text);
}

std::vector<std::string> FormModel::ListItems(std::string_view control) const {
  return state_[Find(control, ControlKind::kListBox)].items;
}

int32_t FormModel::ListIndex(std::string_view control) const {
  return state_[Find(control, ControlKind::kListBox)].list_index;
}

void FormModel::SetListIndex(std::string_view control, int32_t index) {
  ControlState& list = state_[Find(control, ControlKind::kListBox)];
  // The size is cast to a signed type so that a negative index is not converted to a huge unsigned
  // one. With three entries -1 to 2 are accepted; with none, only -1.
  if (index < -1 || index >= static_cast<int64_t>(list.items.size())) {
    InvalidArgument();
  }
  list.list_index = index;
}

void FormModel::Click(std::string_view control) {
  // Called only for its check: an unknown name or a control of another kind raises here, and the
  // position is not needed.
  Find(control, ControlKind::kCommandButton);
  if (!loaded_) InvalidArgument();
  // The handler may close the form; copy the name first, since `control`
  // may point into a string the handler replaces.
  const std::string name(control);
  OnClick(name);
}

void FormModel::AddListItem(std::string_view control, std::string_view text) {
  state_[Find(control, ControlKind::kListBox)].items.emplace_back(text);
}

std::string FormModel::ListItem(std::string_view control, int32_t index) const {
  const ControlState& list = state_[Find(control, ControlKind::kListBox)];
  if (index < 0 || index >= static_cast<int64_t>(list.items.size())) {
    InvalidArgument();
  }
  return list.items[static_cast<size_t>(index)];
}

// Names are compared exactly, letter case included. The first control of that name decides: if its
// kind differs, the search ends with the error. The result indexes both design_.controls and
// state_.
size_t FormModel::Find(std::string_view control, ControlKind kind) const {
  for (size_t i = 0; i < design_.controls.size(); ++i) {
    const ControlDef& def = design_.controls[i];
    if (def.name == control) {
      if (def.kind != kind) InvalidArgument();
      return i;
    }
  }
  InvalidArgument();
}

void FormModel::ResetControls() {
  for (size_t i = 0; i < design_.controls.size(); ++i) {
    const ControlDef& def = design_.controls[i];
    ControlState& state = state_[i];
    // Only a text box starts with its caption as text; the captions of other kinds are read from
    // the design.
    state.text = def.kind == ControlKind::kTextBox ? def.caption : "";
    state.items.clear();
    state.list_index = -1;
  }
}

}  // namespace quarvik::host

// SPDX-License-Identifier: MIT
// Dialogs as models: the windows, their controls and their buttons as data
// and operations, free of any window toolkit. A real window (or the
// command-line host) draws and drives a dialog through DialogModel.
#ifndef QUARVIK_HOST_DIALOG_H_
#define QUARVIK_HOST_DIALOG_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"

namespace quarvik::host {

enum class ControlKind { kCommandButton, kLabel, kFrame, kTextBox, kListBox };

// One control as designed: position and size in twips, relative to its
// container (the dialog's client area, or the frame named by `container`).
struct ControlDef {
  std::string name;
  ControlKind kind;
  std::string caption;  // caption, or design-time text of a text box
  int32_t left, top, width, height;
  int32_t tab_index;
  std::string container;  // empty: the client area
  bool bold = false;
  std::string font_name;  // empty: the dialog's font
  double font_size = 0;   // 0: the dialog's font size
};

class DialogModel {
 public:
  virtual ~DialogModel() = default;

  // Design: caption, client area size in twips, the controls in tab order.
  virtual std::string Caption() const = 0;
  virtual int32_t ClientWidth() const = 0;
  virtual int32_t ClientHeight() const = 0;
  virtual const std::vector<ControlDef>& Controls() const = 0;

  // Shows the dialog without modality: a dialog that is not loaded loads
  // (and writes its initial values); an open one only comes to the front.
  virtual void Show() = 0;
  virtual bool Loaded() const = 0;
  // How often the dialog was brought to the front while open.
  virtual int32_t FrontCount() const = 0;
  // Closes (unloads) the dialog, as its close box does.
  virtual void Close() = 0;

  // Text of a text box. Unknown names raise error 5.
  virtual std::string Text(std::string_view control) const = 0;
  virtual void SetText(std::string_view control, std::string_view text) = 0;
  // Entries of a list box and their selection.
  virtual std::vector<std::string> ListItems(
      std::string_view control) const = 0;
  virtual int32_t ListIndex(std::string_view control) const = 0;  // -1: none
  virtual void SetListIndex(std::string_view control, int32_t index) = 0;
  // Presses a command button: runs its click.
  virtual void Click(std::string_view control) = 0;
};

// Offered by the library's dialog commands: their dialog object.
class IDialogCommand : public virtual IUnknown {
 public:
  static constexpr std::string_view kIid = "IQuarvikDialogCommand";
  virtual DialogModel& Dialog() = 0;
};

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_DIALOG_H_

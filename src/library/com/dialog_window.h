// SPDX-License-Identifier: MIT
// The window of a dialog model on Win32: a modeless dialog box without an
// owner, made on the thread that shows it (the host's UI thread) from the
// model's design: caption, client size, and each control at its designed
// place and size (twips at the screen's resolution), in tab order, in the
// dialog's font (a bold heading in its own), the default and cancel buttons
// as Enter and Escape press them. What the user types goes to the model as
// it changes; a pressed button runs the model's click, after which the
// window shows the model's values again, or goes when the click closed the
// dialog. The close box closes the dialog.
//
// The host's message loop needs nothing of its own: while the window is
// open, a message hook of its thread lets the dialog box have its keys (Tab,
// Enter, Escape) first, as IsDialogMessage does.
#ifndef QUARVIK_LIBRARY_COM_DIALOG_WINDOW_H_
#define QUARVIK_LIBRARY_COM_DIALOG_WINDOW_H_

#include <string_view>
#include <vector>

#include "host/dialog.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::library::com {

class DialogWindow {
 public:
  explicit DialogWindow(host::DialogModel& dialog);
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Makes and shows the window of the loaded dialog, or brings the open one
  // to the front.
  void Show();
  // The window; nullptr while there is none.
  HWND window() const { return window_; }

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam);
  static LRESULT CALLBACK KeyHook(int code, WPARAM wparam, LPARAM lparam);

  void Build();
  // The model's texts, entries and choices into the controls.
  void ShowModelValues();
  void OnCommand(int id, int notification);
  // Runs the click of button `control`, then shows what it left.
  void Press(std::string_view control);
  void Destroy();

  host::DialogModel& dialog_;
  HWND window_ = nullptr;
  HHOOK hook_ = nullptr;
  HFONT font_ = nullptr;
  std::vector<HFONT> own_fonts_;
  // The control window of each control of the design, by position.
  std::vector<HWND> controls_;
  // Set while the window shows the model's values (their change
  // notifications are not the user's).
  bool showing_values_ = false;
};

}  // namespace quarvik::library::com

#endif  // QUARVIK_LIBRARY_COM_DIALOG_WINDOW_H_

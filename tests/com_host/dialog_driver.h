// SPDX-License-Identifier: MIT
// Driving a dialog window as a user does, for the tests: its controls read,
// typed into, chosen and pressed, keys sent through the thread's message
// loop, and a screenshot of it written as a 24-bit BMP.
#ifndef QUARVIK_TESTS_COM_HOST_DIALOG_DRIVER_H_
#define QUARVIK_TESTS_COM_HOST_DIALOG_DRIVER_H_

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/windows_lean.h"

namespace quarvik::testing {

struct ControlWindow {
  HWND window;
  std::string window_class;  // "Button", "Edit", ...
  std::string text;          // UTF-8
  LONG style;
};

// The top-level window of this process with that caption (UTF-8); nullptr
// when there is none.
HWND FindOwnWindow(const std::string& caption);
// The dialog's controls in their order (the tab order's).
std::vector<ControlWindow> ControlsOf(HWND dialog);
// The control whose text is `text` (a button, a label), or nullptr.
HWND ControlWithText(HWND dialog, const std::string& text);
// The controls of class `window_class`, in order.
std::vector<HWND> ControlsOfClass(HWND dialog, const std::string& window_class);
std::string TextOf(HWND window);
std::vector<std::string> ListItemsOf(HWND list);

// Replaces the text of an edit control by typing `text` (UTF-8).
void TypeInto(HWND edit, const std::string& text);
// Chooses entry `index` of a list box, as a click on it does.
void ChooseListEntry(HWND list, int index);
// Presses a button.
void Press(HWND button);
// Sends key `key` to the focused window through the message loop, and
// handles what is waiting.
void SendKey(UINT key);
// Handles the thread's waiting messages.
void PumpMessages();

// Answers the message boxes this program shows while it lives (from a
// thread of its own: a message box holds the thread that shows it), keeping
// their texts.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer();
  ~MessageBoxAnswerer();
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;
  // The texts answered so far.
  std::vector<std::string> texts() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Writes what the screen shows of `window` to `path` (a BMP); the number of
// distinct colours in it, 0 on failure.
int SaveScreenshot(HWND window, const std::string& path);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_COM_HOST_DIALOG_DRIVER_H_

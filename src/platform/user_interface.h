// SPDX-License-Identifier: MIT
// The user-interface concern of the platform: the modal message box, the
// busy pointer and warnings. Called from the thread that runs the host's user interface
// (the thread an action runs on); implementations need not be thread-safe.
#ifndef QUARVIK_PLATFORM_USER_INTERFACE_H_
#define QUARVIK_PLATFORM_USER_INTERFACE_H_

#include <string_view>

namespace quarvik::platform {

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A modal message box with an OK button only and no caption of its own.
  virtual void ShowMessage(std::string_view text) = 0;
  virtual void SetBusyPointer(bool busy) = 0;
  // A warning beside an action's outcome, for the user to read afterwards:
  // never modal, and it changes nothing the action does. The command line
  // prints it as a "Warning: TEXT" line on standard error; QGIS shows it in
  // the message bar and the plug-in's log. The texts come from
  // diagnostics.h.
  virtual void ShowWarning(std::string_view text) = 0;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_USER_INTERFACE_H_

// SPDX-License-Identifier: MIT
// The hotlink: one mouse press of the hotlink tool on the map becomes a form
// request handed to Morvane.
//
// The press is turned into a small search circle; the stored map's top-level
// feature layers that have a layer parameter file are searched in order; the
// first layer whose filter template the found feature fills completely is
// accepted, and its form request goes to the work file with the activator
// started as "Kalvex". The outcome is shown in status-bar pane 0; only errors
// show a message box.
//
// Errors: OnMouseDown never raises; every platform::RuntimeError (the
// host's, the platform's) is trapped and shown by its description.
#ifndef QUARVIK_HOTLINK_HOTLINK_ACTION_H_
#define QUARVIK_HOTLINK_HOTLINK_ACTION_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "hand_off/action_context.h"
#include "host/host.h"

namespace quarvik::hotlink {

inline constexpr std::string_view kNothingFound = "Nothing found.";
inline constexpr std::string_view kFoundPrefix = "Found something in layer '";
// Device pixels the press is moved right and down before it is converted.
inline constexpr int32_t kPressOffset = 15;
// The search radius is the visible extent's width divided by this.
inline constexpr double kRadiusDivisor = 200.0;

// What the tool holds for its presses besides the application.
struct HotlinkTarget {
  std::shared_ptr<host::IMxDocument> document;  // the active view
  std::shared_ptr<host::IMap> map;              // the layers searched
};

// The run of one press: `application` gives the status bar and the display;
// `button` 1 is the left button; `shift` is not used; x, y are device pixels
// of the map window. Every run-time error ends in a message box with its
// description; nothing is undone and the activator is not started. Never
// raises.
void OnMouseDown(hand_off::ActionContext& context,
                 const std::shared_ptr<host::IApplication>& application,
                 const HotlinkTarget& target, int32_t button, int32_t shift,
                 int32_t x, int32_t y);

}  // namespace quarvik::hotlink

#endif  // QUARVIK_HOTLINK_HOTLINK_ACTION_H_

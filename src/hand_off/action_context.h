// SPDX-License-Identifier: MIT
// ActionContext: what each of the three actions runs with, whichever class
// or host starts it: the platform, and the install location, empty until the
// first action locates it and kept for the actions after it.
#ifndef QUARVIK_HAND_OFF_ACTION_CONTEXT_H_
#define QUARVIK_HAND_OFF_ACTION_CONTEXT_H_

#include "hand_off/install.h"
#include "platform/env.h"

namespace quarvik::hand_off {

struct ActionContext {
  platform::Env* env = nullptr;
  InstallLocation location;
};

}  // namespace quarvik::hand_off

#endif  // QUARVIK_HAND_OFF_ACTION_CONTEXT_H_

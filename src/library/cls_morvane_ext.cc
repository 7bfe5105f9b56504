// SPDX-License-Identifier: MIT
#include "library/cls_morvane_ext.h"

#include "library/classes.h"

namespace quarvik::library {

// Describes the extension with constants and keeps its one piece of state, the number that
// CommandObject::Enabled reads through State.
std::string clsMorvaneExt::Name() { return "MorvaneExtension"; }

void clsMorvaneExt::Startup(const platform::Variant&) {}

void clsMorvaneExt::Shutdown() {}

std::string clsMorvaneExt::ProductName() { return "Quarvik2005 Extension"; }

std::string clsMorvaneExt::Description() {
  return "This is an extension to Quarvik2005.";
}

int32_t clsMorvaneExt::State() { return state_; }

// Stores the number unchecked. It starts at 0, so commands are disabled until 1 is written, and a
// 2 would disable them again.
void clsMorvaneExt::SetState(int32_t state) { state_ = state; }

host::ComPtr<host::IUnknown> CreateMorvaneExt(hand_off::ActionContext&) {
  return MakeComObject<clsMorvaneExt>();
}

}  // namespace quarvik::library

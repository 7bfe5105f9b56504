// SPDX-License-Identifier: MIT
#include "library/library.h"

#include <memory>

#include "library/com_object.h"

namespace quarvik::library {
namespace {

struct LibraryState {
  hand_off::ActionContext context;
  int32_t live_objects = 0;
};

LibraryState& State() {
  static LibraryState state;
  return state;
}

}  // namespace

hand_off::ActionContext& TheLibrary() {
  LibraryState& state = State();
  if (state.context.env == nullptr)
    state.context.env = platform::Env::Default();
  return state.context;
}

void AttachPlatform(platform::Env* env) {
  LibraryState& state = State();
  state.context.env = env;  // nullptr: back to the default platform on next use
}

int32_t LiveObjectCount() { return State().live_objects; }

namespace internal {
void CountObject(int32_t delta) { State().live_objects += delta; }
}  // namespace internal

}  // namespace quarvik::library

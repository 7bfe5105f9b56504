#include "library/library.h"

#include <memory>

#include "library/com_object.h"
#include "library/default_store.h"
#include "platform/error.h"
#include "platform/posix_env.h"

namespace quarvik::library {
namespace {

struct LibraryState {
  hand_off::ActionContext context;
  // The library's own platform, made when the host attached none.
  std::unique_ptr<platform::Env> own_env;
  int32_t live_objects = 0;
};

LibraryState& State() {
  static LibraryState state;
  return state;
}

std::unique_ptr<platform::Env> NewOwnEnv() {
  platform::PosixEnvOptions options;
  options.registry_path = DefaultStorePath();
  options.regional = platform::RegionalSettings::ForLocale(DefaultLocaleName());
  try {
    return platform::NewPosixEnv(options);
  } catch (const platform::RuntimeError&) {
    // A store that cannot be read: run on an empty one rather than not at
    // all; the registry reads then find nothing.
    options.registry_path.clear();
    return platform::NewPosixEnv(options);
  }
}

}  // namespace

hand_off::ActionContext& TheLibrary() {
  LibraryState& state = State();
  if (state.context.env == nullptr) {
    if (!state.own_env) state.own_env = NewOwnEnv();
    state.context.env = state.own_env.get();
  }
  return state.context;
}

void AttachPlatform(platform::Env* env) {
  LibraryState& state = State();
  state.context.env = env;  // nullptr: back to the own platform on next use
}

int32_t LiveObjectCount() { return State().live_objects; }

namespace internal {
void CountObject(int32_t delta) { State().live_objects += delta; }
}  // namespace internal

}  // namespace quarvik::library

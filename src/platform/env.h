// SPDX-License-Identifier: MIT
// The platform interface: everything the system needs from the operating
// system, in the manner of LevelDB's Env. Env gathers one small interface
// per concern, each in a header of its own that says how it fails and which
// threads may call it:
//
//   files.h             files (existence, write, temporary files, rename, read)
//   processes.h         starting a program
//   shared_libraries.h  loading a library, the module of an address
//   user_interface.h    message box, busy pointer
//   regional_source.h   regional settings
//   settings_store.h    the registry calls
//   profile_files.h     the two profile-file reads
//
// The system receives an Env by reference; code that needs one concern only
// may take that interface. Env::Default() is the platform of this machine
// (PosixEnv, posix/posix_env.h, here); EnvWrapper (env_wrapper.h) forwards
// to another Env with any concern replaced; TestEnv (test_env.h) is the
// double that records and injects faults.
#ifndef QUARVIK_PLATFORM_ENV_H_
#define QUARVIK_PLATFORM_ENV_H_

#include "platform/files.h"
#include "platform/processes.h"
#include "platform/profile_files.h"
#include "platform/regional_source.h"
#include "platform/settings_store.h"
#include "platform/shared_libraries.h"
#include "platform/user_interface.h"
#include "platform/value.h"

namespace quarvik::platform {

class Env : public Files,
            public Processes,
            public SharedLibraries,
            public UserInterface,
            public RegionalSource,
            public SettingsStore,
            public ProfileFiles {
 public:
  ~Env() override = default;

  // The platform of this machine with its default settings store and
  // regional settings, made at the first call and kept for the life of the
  // process (never deleted). A default store that cannot be read gives an
  // empty one instead: reads then find nothing.
  static Env* Default();
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_ENV_H_

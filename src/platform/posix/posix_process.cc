// SPDX-License-Identifier: MIT
// Starting the activator: an argument vector, no shell, a session of its
// own, and never a child of ours, so that none is left behind as a zombie.
// A short-lived helper that shares our memory (clone with CLONE_VM and
// CLONE_VFORK, as vfork) starts the program with posix_spawn and exits at
// once, so the program is adopted by init. Neither copies our page tables,
// which for a host holding GDAL's hundred libraries took milliseconds a
// fork; we wait only until the program has been executed, and an exec
// failure comes back as posix_spawn's result.
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_io.h"

extern char** environ;

namespace quarvik::platform::internal {
namespace {

// The helper's stack: posix_spawn needs little of it and maps its own for
// the program's side.
constexpr size_t kHelperStackBytes = 64 * 1024;

// What the helper is given and hands back, in the memory it shares.
struct Start {
  const char* program;
  char* const* argv;
  const posix_spawn_file_actions_t* actions;
  const posix_spawnattr_t* attributes;
  pid_t pid;
  int error;  // posix_spawn's result: 0, or why the program did not start
};

// The helper: starts the program and exits, so that init adopts it. It
// never returns, so its frame is left as it is on a stack that is unmapped
// after it: no sanitizer marks that stack.
__attribute__((no_sanitize("address"))) int Helper(void* argument) {
  auto* start = static_cast<Start*>(argument);
  start->error = ::posix_spawn(&start->pid, start->program, start->actions,
                               start->attributes, start->argv, environ);
  ::_exit(0);
}

// The attributes and file actions of the start, released on every path.
class SpawnSettings {
 public:
  SpawnSettings() {
    ready_ = ::posix_spawnattr_init(&attributes_) == 0;
    if (!ready_) return;
    if (::posix_spawn_file_actions_init(&actions_) != 0) {
      ::posix_spawnattr_destroy(&attributes_);
      ready_ = false;
      return;
    }
    // A session of its own, no signal blocked, SIGPIPE as a program
    // expects it even where the host ignores it.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // The host's standard output is the host's own (a script may read one
    // JSON object from it); what the program prints goes to standard
    // error. The program gets standard input, output and error, and no
    // other descriptor of the host.
    ready_ = ::posix_spawnattr_setflags(
                 &attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                   POSIX_SPAWN_SETSIGDEF) == 0 &&
             ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
             ::posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
             ::posix_spawn_file_actions_adddup2(&actions_, STDERR_FILENO,
                                                STDOUT_FILENO) == 0 &&
             ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
    initialised_ = true;
  }
  ~SpawnSettings() {
    if (!initialised_) return;
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  bool ready() const { return ready_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
  bool ready_ = false;
  bool initialised_ = false;
};

// The helper's stack, unmapped on every path.
class HelperStack {
 public:
  HelperStack()
      : base_(::mmap(nullptr, kHelperStackBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0)) {}
  ~HelperStack() {
    if (base_ != MAP_FAILED) ::munmap(base_, kHelperStackBytes);
  }
  HelperStack(const HelperStack&) = delete;
  HelperStack& operator=(const HelperStack&) = delete;

  bool ready() const { return base_ != MAP_FAILED; }
  // The stack grows down from its end.
  void* top() const { return static_cast<char*>(base_) + kHelperStackBytes; }

 private:
  void* base_;
};

// No signal handler of the host may run in the helper, which shares its
// memory: every signal is blocked from before the helper starts until it
// is gone.
class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~BlockedSignals() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t saved_;
};

void RaiseStartError(int error, const std::string& native_program) {
  switch (error) {
    case ENOENT:
      throw RuntimeError::FromCatalogue(kFileNotFound);
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case ETXTBSY:
    case EISDIR:
      throw RuntimeError::FromCatalogue(kPermissionDenied);
    default:
      RaiseErrno(error, native_program);
  }
}

}  // namespace

void StartDetachedProcess(const std::string& native_program,
                          const std::string& argument) {
  if (argument.find('\0') != std::string::npos) {
    throw RuntimeError::FromCatalogue(kInvalidProcedureCall);
  }
  char* const argv[] = {const_cast<char*>(native_program.c_str()),
                        const_cast<char*>(argument.c_str()), nullptr};
  SpawnSettings settings;
  if (!settings.ready()) RaiseErrno(ENOMEM, native_program);
  HelperStack stack;
  if (!stack.ready()) RaiseErrno(errno, native_program);
  Start start{native_program.c_str(), argv, settings.actions(),
              settings.attributes(),  0,    0};
  int clone_error = 0;
  {
    BlockedSignals blocked;
    // We are suspended until the helper has exited, and the helper until
    // the program has been executed (or failed to be). The helper is
    // reaped before a handler of the host can hear of it.
    const pid_t helper =
        ::clone(Helper, stack.top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    if (helper < 0) {
      clone_error = errno;
    } else {
      int status = 0;
      while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (clone_error != 0) RaiseErrno(clone_error, native_program);
  if (start.error != 0) RaiseStartError(start.error, native_program);
}

}  // namespace quarvik::platform::internal

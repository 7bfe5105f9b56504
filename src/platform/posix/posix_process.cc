// SPDX-License-Identifier: MIT
// Starting the activator: an argument vector, no shell, a new session, and a
// double fork so that the started program is adopted by init and never left
// behind as a zombie. An exec failure comes back through a close-on-exec
// pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_io.h"

namespace quarvik::platform::internal {
namespace {

// In the forked children only async-signal-safe calls are made.
[[noreturn]] void ReportAndExit(int pipe_fd, int err) {
  ssize_t ignored = ::write(pipe_fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

void StartDetachedProcess(const std::string& native_program,
                          const std::string& argument) {
  if (argument.find('\0') != std::string::npos) {
    throw RuntimeError::FromCatalogue(kInvalidProcedureCall);
  }
  // Everything the children need is prepared before forking.
  char* const argv[] = {const_cast<char*>(native_program.c_str()),
                        const_cast<char*>(argument.c_str()), nullptr};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) RaiseErrno(errno, native_program);

  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    RaiseErrno(err, native_program);
  }
  if (child == 0) {
    ::close(fds[0]);
    const pid_t grandchild = ::fork();
    if (grandchild < 0) ReportAndExit(fds[1], errno);
    if (grandchild > 0) ::_exit(0);
    ::setsid();
    // The host's standard output is the host's own (a script may read one
    // JSON object from it); what the program prints goes to standard error.
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
#ifdef CLOSE_RANGE_CLOEXEC
    // The program gets standard input, output and error, and no other
    // descriptor of the host.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(native_program.c_str(), argv);
    ReportAndExit(fds[1], errno);
  }

  ::close(fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(fds[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  ::close(fds[0]);
  if (got != static_cast<ssize_t>(sizeof exec_error)) return;  // exec'd

  switch (exec_error) {
    case ENOENT:
      throw RuntimeError::FromCatalogue(kFileNotFound);
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case ETXTBSY:
    case EISDIR:
      throw RuntimeError::FromCatalogue(kPermissionDenied);
    default:
      RaiseErrno(exec_error, native_program);
  }
}

}  // namespace quarvik::platform::internal

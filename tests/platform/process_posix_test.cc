// SPDX-License-Identifier: MIT
// What only a POSIX start shows: no shell, no descriptor of the host
// inherited, a session of its own, no child left to reap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "platform/error_of.h"
#include "platform/posix/posix_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::ErrorOf;
using quarvik::testing::TempDir;

TEST(PosixPlatformProcess, OneArgumentNoShellDetachedNoZombie) {
  TempDir dir;
  // A descriptor of the host that the program must not inherit.
  const std::string marker = dir.WriteFile("host-open.txt", "x");
  const int opened = ::open(marker.c_str(), O_RDONLY);
  ASSERT_GE(opened, 0);
  // Numbered above the descriptors the program's shell opens for itself
  // (its command substitutions take the lowest free ones).
  const int host_fd = ::fcntl(opened, F_DUPFD, 100);
  ::close(opened);
  ASSERT_GE(host_fd, 100);
  const std::string program =
      dir.WriteFile("Quarvik 2005/bin/Tondrake.Exe",
                    "#!/bin/sh\n"
                    "out=\"$(dirname \"$0\")/received.txt\"\n"
                    "printf '%s|%s|%s|%s\\n' \"$#\" \"$1\" "
                    "\"$(readlink /proc/$$/fd/" +
                        std::to_string(host_fd) +
                        ")\" "
                        "\"$(cut -d' ' -f6 /proc/$$/stat)\" > \"$out.tmp\"\n"
                        "mv \"$out.tmp\" \"$out\"\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  auto env = NewPosixEnv({});
  // Characters a shell would act on reach the program unchanged.
  const std::string argument = "a  b; echo $HOME `x` *";
  std::string windows_path = program;
  for (char& c : windows_path) {
    if (c == '/') c = '\\';
  }
  env->StartProcess(windows_path, argument);
  ::close(host_fd);

  // Nothing is left to reap: the started program is not our child.
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const std::string received = quarvik::testing::WaitForWholeFile(
      dir.Sub("Quarvik 2005/bin/received.txt"));
  ASSERT_FALSE(received.empty());
  // Fields from the end, as the argument holds no '|'.
  const size_t first = received.find('|');
  const size_t last = received.rfind('|');
  const size_t fd_field = received.rfind('|', last - 1);
  EXPECT_EQ(received.substr(0, first), "1");
  EXPECT_EQ(received.substr(first + 1, fd_field - first - 1), argument);
  EXPECT_EQ(received.substr(fd_field + 1, last - fd_field - 1), "");
  // A session of its own.
  const std::string sid = received.substr(last + 1, received.size() - last - 2);
  EXPECT_NE(sid, std::to_string(::getsid(0)));
}

// A start that fails leaves no child behind either.
TEST(PosixPlatformProcess, FailedStartsLeaveNoChild) {
  TempDir dir;
  auto env = NewPosixEnv({});
  const std::string plain = dir.WriteFile("bin/Tondrake.Exe", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
  for (const std::string& program :
       {dir.Sub("bin/Missing.Exe"), plain, dir.Sub("bin")}) {
    EXPECT_NE(ErrorOf([&] { env->StartProcess(program, "F6"); }), 0) << program;
  }
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
}

}  // namespace
}  // namespace quarvik::platform

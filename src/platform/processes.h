// SPDX-License-Identifier: MIT
// The processes concern of the platform: starting a program. Any thread may
// call. A start that fails raises RuntimeError (53 for a missing program,
// 70 for one that may not run).
#ifndef QUARVIK_PLATFORM_PROCESSES_H_
#define QUARVIK_PLATFORM_PROCESSES_H_

#include <string>
#include <string_view>

namespace quarvik::platform {

// One start of a program, as a platform that keeps them records it.
struct ProcessStart {
  std::string program;
  std::string argument;
};

class Processes {
 public:
  virtual ~Processes() = default;

  // Starts `program` with `argument` as its one argument (an argument
  // vector, never a shell), detached; nothing is waited for or kept.
  virtual void StartProcess(std::string_view program,
                            std::string_view argument) = 0;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_PROCESSES_H_

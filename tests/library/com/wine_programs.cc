// SPDX-License-Identifier: MIT
#include "library/com/wine_programs.h"

#include <vector>

#include "platform/win32/handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::testing {

ProgramRun RunSystemProgram(const std::string& command_line,
                            const std::string& folder) {
  ProgramRun run;
  // Makes both pipe ends inheritable; the read end has that taken away again below, so the child
  // receives only the end it writes to.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  platform::win32::Handle read_end;
  platform::win32::Handle write_end;
  if (!::CreatePipe(read_end.Receive(), write_end.Receive(), &inherit, 0)) {
    return run;
  }
  ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end.get();
  startup.hStdError = write_end.get();
  std::wstring line = platform::win32::Utf8ToWideLossy(command_line);
  // CreateProcessW may write into the command line, so it gets a mutable, terminated copy.
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  const std::wstring wide_folder = platform::win32::Utf8ToWideLossy(folder);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(
      nullptr, buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
      wide_folder.empty() ? nullptr : wide_folder.c_str(), &startup, &process);
  // The child holds its own copy; the pipe ends when the child does.
  write_end.Close();
  // The result still has its defaults here: exit code -1 and no output.
  if (!started) return run;
  const platform::win32::ProcessHandles handles(process);
  char chunk[4096];
  DWORD got = 0;
  // Output is drained before the wait, because a child that fills the pipe would block and never
  // exit. ReadFile fails once the last write end is closed, which ends the loop.
  while (::ReadFile(read_end.get(), chunk, sizeof chunk, &got, nullptr) &&
         got > 0) {
    run.output.append(chunk, got);
  }
  read_end.Close();
  // On a timeout the exit code stays -1, while the output gathered so far is still returned.
  if (::WaitForSingleObject(handles.process.get(), 60000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(handles.process.get(), &code);
    run.exit_code = static_cast<int>(code);
  }
  return run;
}

std::string WindowsPath(std::string path) {
  // Works on the by-value copy, so "a/b.dll" becomes "a\b.dll" and the caller's string is
  // untouched.
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace quarvik::testing

// SPDX-License-Identifier: MIT
#include "library/com/wine_programs.h"

#include <vector>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::testing {

ProgramRun RunSystemProgram(const std::string& command_line,
                            const std::string& folder) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  std::wstring line = platform::win32::Utf8ToWideLossy(command_line);
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  const std::wstring wide_folder = platform::win32::Utf8ToWideLossy(folder);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(
      nullptr, buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
      wide_folder.empty() ? nullptr : wide_folder.c_str(), &startup, &process);
  ::CloseHandle(write_end);
  if (!started) {
    ::CloseHandle(read_end);
    return run;
  }
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    run.output.append(chunk, got);
  }
  ::CloseHandle(read_end);
  if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    run.exit_code = static_cast<int>(code);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return run;
}

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace quarvik::testing

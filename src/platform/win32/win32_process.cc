// SPDX-License-Identifier: MIT
// Starting the activator with CreateProcessW: the program named outright (no
// search), a command line the C runtime splits into exactly one argument, a
// window minimized without activation, no handles inherited, nothing waited
// for or kept.
#include <vector>

#include "platform/error.h"
#include "platform/win32/handle.h"
#include "platform/win32/win32_io.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::platform::win32 {
namespace {

bool NeedsQuotes(std::wstring_view argument) {
  return argument.empty() ||
         argument.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
}

// The argument as the C runtime's parser reads it back unchanged: in double
// quotes, each quote preceded by a backslash, and the backslashes in front of
// a quote (or of the closing quote) doubled.
void AppendQuoted(std::wstring_view argument, std::wstring* line) {
  if (!NeedsQuotes(argument)) {
    line->append(argument);
    return;
  }
  line->push_back(L'"');
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line->append(backslashes * 2 + 1, L'\\');
    } else {
      line->append(backslashes, L'\\');
    }
    backslashes = 0;
    line->push_back(c);
  }
  line->append(backslashes * 2, L'\\');
  line->push_back(L'"');
}

}  // namespace

std::wstring CommandLineFor(std::wstring_view program,
                            std::wstring_view argument) {
  std::wstring line = L"\"";
  line.append(program);
  line.append(L"\" ");
  AppendQuoted(argument, &line);
  return line;
}

void StartProcess(const std::wstring& program, const std::wstring& argument) {
  // A double quote cannot be part of a Windows path; inside the quoted
  // program path it would end it early and name another program.
  if (program.find(L'"') != std::wstring::npos) {
    throw RuntimeError::FromCatalogue(kBadFileName);
  }
  const std::wstring command_line = CommandLineFor(program, argument);
  // CreateProcessW may write into the command line.
  std::vector<wchar_t> buffer(command_line.begin(), command_line.end());
  buffer.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWMINNOACTIVE;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE,
                        0, nullptr, nullptr, &startup, &process)) {
    const DWORD error = ::GetLastError();
    // A folder is no program (Wine answers an invalid handle for it).
    const DWORD attributes = ::GetFileAttributesW(program.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      RaiseWin32(ERROR_ACCESS_DENIED);
    }
    // A program in a missing folder is a missing program.
    RaiseWin32(error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error);
  }
  // Nothing is waited for: both handles close at once.
  const ProcessHandles handles(process);
}

}  // namespace quarvik::platform::win32

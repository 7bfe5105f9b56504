// SPDX-License-Identifier: MIT
#include "library/com/com_client.h"

#include "library/com/wine_programs.h"
#include "platform/win32/wide_text.h"

namespace quarvik::testing {

// Wraps the Windows calls and system programs that the COM tests share: text conversion, regsvr32
// on the server, registry exports and late-bound calls. The server's path is converted once, on
// first use, and handed out by reference; Regsvr32 builds its command line from it. ExportClasses
// joins two ExportKey texts, so comparing two of its results compares the machine's and the user's
// part together.
const std::string& ComServerPath() {
  static const std::string path = WindowsPath(QUARVIK_COM_SERVER);
  return path;
}

std::string Utf8(const wchar_t* text) {
  return text == nullptr ? std::string() : platform::win32::WideToUtf8(text);
}

std::wstring Wide(std::string_view utf8) {
  return platform::win32::Utf8ToWideLossy(utf8);
}

std::string TakeBstr(BSTR text) {
  // The stored length is used, so text after an embedded NUL survives; a null BSTR gives an empty
  // string, and SysFreeString accepts null.
  std::string out = text == nullptr
                        ? std::string()
                        : platform::win32::WideToUtf8(
                              std::wstring_view(text, ::SysStringLen(text)));
  ::SysFreeString(text);
  return out;
}

int Regsvr32(const std::string& options) {
  return RunSystemProgram(
             "regsvr32.exe /s " + options + " \"" + ComServerPath() + "\"", {})
      .exit_code;
}

std::string ExportKey(const TempDir& dir, const std::string& key,
                      const std::string& name) {
  const std::string file = WindowsPath(dir.Sub(name + ".reg"));
  const ProgramRun run = RunSystemProgram(
      "reg.exe export \"" + key + "\" \"" + file + "\" /y", {});
  // A key that is not there (the user's classes in a new prefix) exports as
  // nothing, and must stay so.
  return run.exit_code == 0 ? TempDir::ReadFile(file) : "no " + key + "\n";
}

std::string ExportClasses(const TempDir& dir, const std::string& name) {
  return ExportKey(dir, "HKLM\\Software\\Classes", name + "-machine") +
         ExportKey(dir, "HKCU\\Software\\Classes", name + "-user");
}

HRESULT InvokeWithObject(IDispatch* object, const wchar_t* name,
                         IDispatch* argument, EXCEPINFO* exception) {
  // GetIDsOfNames takes the name through a non-const pointer, hence the copy.
  std::wstring member = name;
  LPOLESTR names[] = {member.data()};
  DISPID id = 0;
  const HRESULT found = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(found)) return found;
  VARIANT arg;
  ::VariantInit(&arg);
  V_VT(&arg) = VT_DISPATCH;
  // No reference is added and the VARIANT is not cleared, so the caller keeps ownership of the
  // argument.
  V_DISPATCH(&arg) = argument;
  DISPPARAMS params{&arg, nullptr, 1, 0};
  UINT bad = 0;
  return object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                        exception, &bad);
}

}  // namespace quarvik::testing

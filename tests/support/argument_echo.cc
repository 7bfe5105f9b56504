// SPDX-License-Identifier: MIT
// A small program that tests start in place of the activator: it writes
// the arguments it received, one per line after their count, to
// "received.txt" beside itself (through a temporary file and a rename, so a
// file that is there is whole). The arguments are read as the C runtime
// splits the command line; on Windows as UTF-16, written as UTF-8.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

std::string Utf8(const std::basic_string<NativeChar>& text) {
  const std::u8string u8 = std::filesystem::path(text).u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

int Run(int argc, NativeChar** argv) {
  std::string report = std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) report += "[" + Utf8(argv[i]) + "]\n";
  const std::filesystem::path self(argv[0]);
  const std::filesystem::path folder = self.parent_path();
  const std::filesystem::path temporary = folder / "received.tmp";
  std::FILE* out = nullptr;
#ifdef _WIN32
  out = _wfopen(temporary.c_str(), L"wb");
#else
  out = std::fopen(temporary.c_str(), "wb");
#endif
  if (out == nullptr) return 2;
  std::fwrite(report.data(), 1, report.size(), out);
  if (std::fclose(out) != 0) return 3;
  std::error_code error;
  std::filesystem::rename(temporary, folder / "received.txt", error);
  return error ? 4 : 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return Run(argc, argv); }
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif

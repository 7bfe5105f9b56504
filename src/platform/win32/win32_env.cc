// SPDX-License-Identifier: MIT
#include "platform/win32/win32_env.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/win32/regional.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_io.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::platform {
namespace {

// The system's text for a Win32 error code, with its number.
std::string SystemErrorText(DWORD error) {
  // The system allocates the buffer itself and stores its address here, which is why the pointer's
  // own address is passed under a cast. On failure the pointer stays null and the length 0, so the
  // message is empty.
  wchar_t* text = nullptr;
  // Some system messages hold placeholders such as %1. No arguments are given here, so inserts
  // must be ignored.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  // The buffer comes from the system's local heap and goes back there, after the text has been
  // copied.
  if (text != nullptr) ::LocalFree(text);
  // System messages tend to end in a full stop and a line break, which would split the text from
  // its number. "Access is denied.\r\n" for code 5 becomes "Access is denied (error 5)".
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' ||
          message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  const std::string number = "error " + std::to_string(error);
  return message.empty() ? number
                         : win32::WideToUtf8(message) + " (" + number + ")";
}

// A library loaded with LoadLibraryExW, freed when it goes.
class Win32SharedLibrary : public SharedLibrary {
 public:
  // Takes over one reference to the module, given back in the destructor unless KeepLoaded was
  // called.
  explicit Win32SharedLibrary(HMODULE module) : module_(module) {}
  ~Win32SharedLibrary() override {
    if (!keep_loaded_) ::FreeLibrary(module_);
  }
  Win32SharedLibrary(const Win32SharedLibrary&) = delete;
  Win32SharedLibrary& operator=(const Win32SharedLibrary&) = delete;

  // Null when the library exports no such name. The address holds only while the library is
  // loaded, so it must not outlive this object unless KeepLoaded was called.
  void* Symbol(const char* name) const override {
    return reinterpret_cast<void*>(::GetProcAddress(module_, name));
  }
  void KeepLoaded() override { keep_loaded_ = true; }

 private:
  HMODULE module_;
  bool keep_loaded_ = false;
};

// The Env that works on the running Windows system. File calls turn their UTF-8 path into a wide
// one and hand it to the win32 functions, registry calls go to one registry object, and profile
// calls go through the ANSI code page. Messages and warnings go to the caller's hooks where the
// options hold them. The object itself keeps only the options, the regional settings, the registry
// object and the state of the busy pointer.
class Win32Env : public Env {
 public:
  // Regional settings are fixed here: those of the options if given, otherwise the user's, read
  // once. The parameter has been moved from by then, so the choice reads the member.
  explicit Win32Env(Win32EnvOptions options)
      : options_(std::move(options)),
        regional_(options_.regional ? *options_.regional
                                    : win32::UserRegionalSettings()) {}

  std::optional<EntryInfo> FindEntry(std::string_view path) override {
    return win32::FindEntry(win32::WidePathOrRaise(path));
  }

  void DeleteFile(std::string_view path) override {
    win32::RemoveFile(win32::WidePathOrRaise(path));
  }

  std::unique_ptr<WritableFile> NewWritableFile(
      std::string_view path) override {
    return win32::OpenWritableFile(win32::WidePathOrRaise(path));
  }

  std::unique_ptr<WritableFile> NewTemporaryFile(std::string_view folder,
                                                 std::string* path) override {
    std::wstring wide_folder = win32::WidePathOrRaise(folder);
    // An empty folder means the current one. Only the call sees the "."; the path handed back is
    // built from the caller's own text, so it is then the bare file name.
    if (wide_folder.empty()) wide_folder = L".";
    std::wstring name;
    auto file = win32::OpenTemporaryFile(wide_folder, &name);
    std::string text(folder);
    // Adds a separator only where one is missing: "out" gives "out\name", while "out/" gives
    // "out/name".
    if (!text.empty() && text.back() != '\\' && text.back() != '/') {
      text.push_back('\\');
    }
    *path = text + win32::WideToUtf8(name);
    return file;
  }

  int RemoveLeftoverTemporaryFiles(std::string_view folder,
                                   std::string_view written_start) override {
    // Clearing leftovers is optional work, so a RuntimeError, from the folder's name or from the
    // removal, counts as nothing removed and does not reach the caller.
    try {
      std::wstring wide_folder = win32::WidePathOrRaise(folder);
      return win32::RemoveLeftoverTemporaryFiles(wide_folder, written_start);
    } catch (const RuntimeError&) {
      return 0;
    }
  }

  void RenameFile(std::string_view from, std::string_view to) override {
    win32::MoveFileReplacing(win32::WidePathOrRaise(from),
                             win32::WidePathOrRaise(to));
  }

  std::unique_ptr<LineReader> NewLineReader(std::string_view path) override {
    return win32::OpenLineReader(win32::WidePathOrRaise(path));
  }

  void StartProcess(std::string_view program,
                    std::string_view argument) override {
    const std::wstring wide_program = win32::WidePathOrRaise(program);
    // Win32 reads a command line up to its first zero character, so an argument holding one would
    // arrive cut short. It is refused like ill-formed UTF-8, before a process is started.
    std::optional<std::wstring> wide_argument =
        argument.find('\0') == std::string_view::npos
            ? win32::Utf8ToWide(argument)
            : std::nullopt;
    if (!wide_argument) {
      throw RuntimeError::FromCatalogue(kInvalidProcedureCall);
    }
    win32::StartProcess(wide_program, *wide_argument);
  }

  std::unique_ptr<SharedLibrary> LoadSharedLibrary(
      std::string_view path, std::string* reason) override {
    // The loader reads the name up to its first zero character, and would load another file than
    // the one named.
    std::optional<std::wstring> wide = path.find('\0') == std::string_view::npos
                                           ? win32::Utf8ToWide(path)
                                           : std::nullopt;
    if (!wide) {
      *reason = "the path is not a file name";
      return nullptr;
    }
    // The library's own folder is searched for the libraries it needs.
    HMODULE module =
        ::LoadLibraryExW(wide->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // The error code is read at once, before another system call can change it.
    if (module == nullptr) {
      *reason = SystemErrorText(::GetLastError());
      return nullptr;
    }
    return std::make_unique<Win32SharedLibrary>(module);
  }

  std::string ModulePath(const void* address) override {
    HMODULE module = nullptr;
    // The flags make the second argument an address inside the module instead of a name, hence the
    // cast, and leave the reference count alone, so there is nothing to free afterwards.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module)) {
      return {};
    }
    // The path may be longer than MAX_PATH: grow until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = ::GetModuleFileNameW(
          module, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) return {};
      // A path that does not fit is cut and the full buffer size returned, so only a smaller
      // length proves the path whole. With 260 characters, a return of 260 leads to another try
      // with 520. The length leaves out the terminator, so the resize trims to the path itself.
      if (length < path.size()) {
        path.resize(length);
        return win32::WideToUtf8(path);
      }
      path.resize(path.size() * 2);
    }
  }

  void ShowMessage(std::string_view text) override {
    if (options_.message_box) {
      options_.message_box(text);
      return;
    }
    const std::wstring wide = win32::Utf8ToWideLossy(text);
    // No caption of its own: the system's default applies.
    ::MessageBoxW(nullptr, wide.c_str(), nullptr, MB_OK);
  }

  void ShowWarning(std::string_view text) override {
    if (options_.warning) {
      options_.warning(text);
      return;
    }
    const std::wstring wide =
        win32::Utf8ToWideLossy("Warning: " + std::string(text) + "\n");
    ::OutputDebugStringW(wide.c_str());
  }

  void SetBusyPointer(bool busy) override {
    if (busy) {
      HCURSOR previous =
          ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));
      // Only the first busy call saves the cursor; a second would save the busy cursor as the one
      // to restore. Calls are not counted: after two calls with true, one with false restores the
      // pointer.
      if (!busy_) previous_cursor_ = previous;
      busy_ = true;
    } else if (busy_) {
      ::SetCursor(static_cast<HCURSOR>(previous_cursor_));
      previous_cursor_ = nullptr;
      busy_ = false;
    }
  }

  const RegionalSettings& Regional() const override { return regional_; }

  int32_t RegOpenKeyEx(RegKey root, std::string_view sub_key,
                       RegKey* result) override {
    // The registry calls all use the same object, so a key from an open or create goes back to the
    // object that gave it.
    return registry_.Open(root, sub_key, result);
  }
  int32_t RegQueryValueEx(RegKey key, std::string_view value_name,
                          uint32_t* type, uint8_t* data,
                          uint32_t* size) override {
    return registry_.Query(key, value_name, type, data, size);
  }
  int32_t RegCloseKey(RegKey key) override { return registry_.Close(key); }
  int32_t RegCreateKeyEx(RegKey root, std::string_view sub_key,
                         RegKey* result) override {
    return registry_.Create(root, sub_key, result);
  }
  int32_t RegSetValueEx(RegKey key, std::string_view value_name, uint32_t type,
                        std::string_view data) override {
    return registry_.Set(key, value_name, type, data);
  }
  int32_t RegDeleteTree(RegKey root, std::string_view sub_key) override {
    return registry_.DeleteTree(root, sub_key);
  }

  std::string GetPrivateProfileString(std::string_view section,
                                      std::string_view key,
                                      std::string_view fallback,
                                      uint32_t buffer_size,
                                      std::string_view file) override {
    // Without room for a terminator there is no result, and the buffer_size - 1 in FallbackOnly
    // would wrap around.
    if (buffer_size == 0) return {};
    std::optional<std::string> ansi_file = ProfileFile(file);
    if (!ansi_file) return FallbackOnly(fallback, buffer_size);
    const std::string ansi_section = win32::Utf8ToAnsiLossy(section);
    const std::string ansi_key = win32::Utf8ToAnsiLossy(key);
    const std::string ansi_fallback = win32::Utf8ToAnsiLossy(fallback);
    std::vector<char> buffer(buffer_size, '\0');
    // The size counts ANSI bytes with the terminator, so a buffer of 4 yields at most 3. The
    // returned count leaves the terminator out; the UTF-8 result may be longer than the buffer.
    const DWORD copied = ::GetPrivateProfileStringA(
        ansi_section.c_str(), ansi_key.c_str(), ansi_fallback.c_str(),
        buffer.data(), buffer_size, ansi_file->c_str());
    return win32::AnsiToUtf8(std::string_view(buffer.data(), copied));
  }

  int32_t GetPrivateProfileInt(std::string_view section, std::string_view key,
                               int32_t fallback,
                               std::string_view file) override {
    std::optional<std::string> ansi_file = ProfileFile(file);
    if (!ansi_file) return fallback;
    const std::string ansi_section = win32::Utf8ToAnsiLossy(section);
    const std::string ansi_key = win32::Utf8ToAnsiLossy(key);
    // The system returns an unsigned number; the cast brings back the sign, so a fallback of -1
    // returns as -1 and not as 4294967295.
    return static_cast<int32_t>(::GetPrivateProfileIntA(
        ansi_section.c_str(), ansi_key.c_str(), fallback, ansi_file->c_str()));
  }

 private:
  // The file's name for the 8-bit calls; nullopt when the code page cannot
  // name it (the calls would read another file), which reads as missing.
  static std::optional<std::string> ProfileFile(std::string_view file) {
    // The 8-bit calls would stop at the zero character and open a file with a shorter name.
    if (file.find('\0') != std::string_view::npos) return std::nullopt;
    return win32::Utf8ToAnsi(file);
  }

  // What the profile call gives for a missing file: the fallback without its
  // trailing blanks, cut to the buffer.
  static std::string FallbackOnly(std::string_view fallback,
                                  uint32_t buffer_size) {
    // Trimming and cutting work on the ANSI bytes, because the buffer size counts those.
    std::string ansi = win32::Utf8ToAnsiLossy(fallback);
    while (!ansi.empty() && ansi.back() == ' ') ansi.pop_back();
    // Needs a buffer_size of at least 1, which the caller has checked. "abcde  " with a size of 4
    // is trimmed to "abcde" and cut to "abc", leaving one byte for the terminator.
    if (ansi.size() > buffer_size - 1) ansi.resize(buffer_size - 1);
    return win32::AnsiToUtf8(ansi);
  }

  // Must stay ahead of regional_: members are initialised in this order, and regional_ is built
  // from the options.
  Win32EnvOptions options_;
  RegionalSettings regional_;
  win32::Win32Registry registry_;
  void* previous_cursor_ = nullptr;
  // A flag of its own, since the saved cursor may rightly be null when no cursor was shown before.
  bool busy_ = false;
};

}  // namespace

std::unique_ptr<Env> NewWin32Env(Win32EnvOptions options) {
  return std::make_unique<Win32Env>(std::move(options));
}

Env* Env::Default() {
  // Made on the first call, once even if threads race for it. It is released from its owner and
  // never destroyed, so code that runs while the program exits can still use it.
  static Env* const env = NewWin32Env().release();
  return env;
}

}  // namespace quarvik::platform

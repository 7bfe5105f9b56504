// SPDX-License-Identifier: MIT
#include "dialog_driver.h"

#include <chrono>
#include <cstdio>
#include <set>

#include "platform/win32/wide_text.h"

namespace quarvik::testing {
namespace {

// Drives dialog windows from a test through Win32 messages: it finds them by caption, reads their
// controls, types, chooses and presses, and saves a picture. Sent messages have been handled when
// the call returns, while posted ones wait in the queue, so TypeInto, Press and SendKey end by
// draining it with PumpMessages. A message box blocks the thread that opened it, so
// MessageBoxAnswerer watches for boxes from a thread of its own and shares the texts it saw under
// a mutex.
std::wstring Wide(const std::string& utf8) {
  return platform::win32::Utf8ToWideLossy(utf8);
}

// Carries the wanted caption into FindOwnProc and the result out, through the LPARAM of
// EnumWindows. `found` stays null when no window matches.
struct FindOwn {
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK FindOwnProc(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindOwn*>(data);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  // Windows of other programs and hidden ones are passed over, even with the right caption. TRUE
  // keeps the enumeration going, FALSE ends it at the first match.
  if (process != ::GetCurrentProcessId() || !::IsWindowVisible(window)) {
    return TRUE;
  }
  // Holds 255 characters and the terminator; a longer caption is cut and so cannot match.
  wchar_t text[256] = {};
  ::GetWindowTextW(window, text, 256);
  if (find->caption == text) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

// A message box of this program: a dialog box whose text is in its static
// control 0xFFFF.
BOOL CALLBACK FindMessageBoxProc(HWND window, LPARAM data) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  wchar_t name[16] = {};
  ::GetClassNameW(window, name, 16);
  if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) &&
      std::wstring(name) == L"#32770" &&
      ::GetDlgItem(window, 0xFFFF) != nullptr) {
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// The thread starts inside the constructor and uses stop_, mutex_ and texts_ at once, so these
// must be initialized before thread_.
MessageBoxAnswerer::MessageBoxAnswerer()
    : thread_([this] {
        while (!stop_) {
          HWND box = nullptr;
          ::EnumWindows(&FindMessageBoxProc, reinterpret_cast<LPARAM>(&box));
          if (box != nullptr) {
            const std::string text = TextOf(::GetDlgItem(box, 0xFFFF));
            {
              // The text is stored before the box is answered, so it is there once the blocked
              // caller continues. The lock is released before SendMessageW, which waits for the
              // box's thread; that thread may itself want texts().
              std::lock_guard lock(mutex_);
              texts_.push_back(text);
            }
            ::SendMessageW(box, WM_COMMAND, IDOK, 0);
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
  // The flag must be set before the join, or the loop would not end. The thread sees it after
  // finishing its current pass and sleep.
  stop_ = true;
  thread_.join();
}

std::vector<std::string> MessageBoxAnswerer::texts() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

HWND FindOwnWindow(const std::string& caption) {
  FindOwn find{Wide(caption)};
  ::EnumWindows(&FindOwnProc, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

std::string TextOf(HWND window) {
  // Asked of the window itself: a control of another program answers too.
  const auto length =
      static_cast<size_t>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  // The length leaves out the terminator, hence one more: "900" gives 3, a buffer of 4, and is cut
  // back to the 3 characters copied.
  std::wstring text(length + 1, L'\0');
  const LRESULT got =
      ::SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                     reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return platform::win32::WideToUtf8(text);
}

std::vector<ControlWindow> ControlsOf(HWND dialog) {
  std::vector<ControlWindow> controls;
  // Walks the direct children in Z order, which is the order the callers compare as tab order.
  // Children of a child are not visited.
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    ::GetClassNameW(child, name, 64);
    controls.push_back({child, platform::win32::WideToUtf8(name), TextOf(child),
                        ::GetWindowLongW(child, GWL_STYLE)});
  }
  return controls;
}

// The first exact match wins, so controls that share a text, such as several boxes reading
// "ArcGIS", are better told apart through ControlsOfClass. Null when none matches.
HWND ControlWithText(HWND dialog, const std::string& text) {
  for (const ControlWindow& control : ControlsOf(dialog)) {
    if (control.text == text) return control.window;
  }
  return nullptr;
}

std::vector<HWND> ControlsOfClass(HWND dialog,
                                  const std::string& window_class) {
  std::vector<HWND> found;
  for (const ControlWindow& control : ControlsOf(dialog)) {
    // Windows treats class names without regard to case, so the comparison does too.
    if (_stricmp(control.window_class.c_str(), window_class.c_str()) == 0) {
      found.push_back(control.window);
    }
  }
  return found;
}

std::vector<std::string> ListItemsOf(HWND list) {
  std::vector<std::string> items;
  const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
  // An LB_ERR count is negative, so the loop does not run and the list comes back empty.
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length =
        ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    items.push_back(platform::win32::WideToUtf8(text));
  }
  return items;
}

// Replaces the whole content: everything is selected and cleared, then each UTF-16 unit goes in as
// its own WM_CHAR, independent of the keyboard layout.
void TypeInto(HWND edit, const std::string& text) {
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  ::SendMessageW(edit, WM_CLEAR, 0, 0);
  for (const wchar_t c : Wide(text)) {
    ::SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
  }
  PumpMessages();
}

// LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE is sent by hand. The index counts from
// 0.
void ChooseListEntry(HWND list, int index) {
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // As a click on it: the dialog hears of the change.
  ::SendMessageW(::GetParent(list), WM_COMMAND,
                 MAKEWPARAM(::GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

// Returns only after the click's handler has run. If the handler opens a message box, a
// MessageBoxAnswerer must already be running, or this call waits for a user.
void Press(HWND button) {
  ::SendMessageW(button, BM_CLICK, 0, 0);
  PumpMessages();
}

void SendKey(UINT key) {
  // Read once, so that key down and key up reach the same window even if the first moves the
  // focus. They are posted so that they pass through the message loop as typed keys do.
  HWND focus = ::GetFocus();
  ::PostMessageW(focus, WM_KEYDOWN, key, 1);
  ::PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  PumpMessages();
}

void PumpMessages() {
  MSG message;
  // PeekMessageW does not wait, so the loop ends as soon as this thread's queue is empty.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Writes the window as a 24-bit BMP and returns the number of distinct colours in it, by which a
// caller can tell a drawn window from a blank one; 0 means failure. The pixels come from the
// screen, so anything covering the window is in the picture.
int SaveScreenshot(HWND window, const std::string& path) {
  ::RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  PumpMessages();
  RECT rect{};
  ::GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return 0;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  // The old object is selected back before GetDIBits, which requires that the bitmap is not
  // selected into a device context.
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ::SelectObject(memory, previous);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom-up, as BMP files are
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15 + 3) &
  // ~3 = 16.
  const int row = (width * 3 + 3) & ~3;
  std::vector<unsigned char> pixels(static_cast<size_t>(row) * height);
  const int rows =
      ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                  reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  if (rows != height) return 0;

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow the two headers directly: 14 + 40 = 54 bytes.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  std::FILE* out = _wfopen(Wide(path).c_str(), L"wb");
  if (out == nullptr) return 0;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&header, sizeof header, 1, out);
  std::fwrite(pixels.data(), 1, pixels.size(), out);
  std::fclose(out);

  std::set<unsigned long> colours;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Steps by the padded row but reads only `width` pixels, so padding is not counted as a
      // colour. The bytes lie in the order blue, green, red.
      const unsigned char* p = &pixels[static_cast<size_t>(y) * row + x * 3];
      colours.insert(p[0] | (p[1] << 8) |
                     (static_cast<unsigned long>(p[2]) << 16));
    }
  }
  return static_cast<int>(colours.size());
}

}  // namespace quarvik::testing

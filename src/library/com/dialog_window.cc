// SPDX-License-Identifier: MIT
#include "library/com/dialog_window.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <numeric>
#include <string>

#include "host/form_model.h"
#include "library/com/com_support.h"
#include "platform/error.h"
#include "platform/win32/wide_text.h"

namespace quarvik::library::com {
namespace {

// The property that marks our dialog boxes, holding their DialogWindow.
constexpr wchar_t kOwnerProperty[] = L"Quarvik2005ArcGIS.DialogWindow";
// The first control identifier (clear of IDOK, IDCANCEL and their kind).
constexpr int kFirstControlId = 100;
constexpr int kTwipsPerInch = 1440;
// The dialog's font, as the forms are designed in.
constexpr wchar_t kDialogFont[] = L"MS Sans Serif";
constexpr WORD kDialogFontPoints = 8;

std::wstring Wide(std::string_view utf8) {
  return platform::win32::Utf8ToWideLossy(utf8);
}

std::string TextOf(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // One place more than the text needs, for the zero that GetWindowTextW writes. The resize below
  // drops it.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return platform::win32::WideToUtf8(text);
}

// An empty dialog box template: a caption, a system menu, the font.
std::vector<WORD> DialogTemplate() {
  // Laid out as a DLGTEMPLATE: two DWORDs, the control count, position and size, then menu, class
  // and title. The point size and face name at the end are read only because DS_SETFONT is set.
  std::vector<WORD> words;
  auto add_dword = [&](DWORD value) {
    words.push_back(LOWORD(value));
    words.push_back(HIWORD(value));
  };
  // WS_VISIBLE is left out, so that the window stays hidden until Build has finished and Show
  // displays it.
  add_dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME);
  add_dword(0);        // extended style
  words.push_back(0);  // no controls in the template
  for (int i = 0; i < 4; ++i) words.push_back(0);  // x, y, cx, cy
  words.push_back(0);                              // no menu
  words.push_back(0);                              // the dialog class
  words.push_back(0);                              // no title yet
  words.push_back(kDialogFontPoints);
  for (const wchar_t* c = kDialogFont; *c != L'\0'; ++c) {
    words.push_back(static_cast<WORD>(*c));
  }
  words.push_back(0);
  return words;
}

struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD extended_style;
};

ControlClass ClassOf(host::ControlKind kind, bool default_button) {
  switch (kind) {
    case host::ControlKind::kCommandButton:
      return {L"BUTTON",
              static_cast<DWORD>(WS_TABSTOP | (default_button ? BS_DEFPUSHBUTTON
                                                              : BS_PUSHBUTTON)),
              0};
    case host::ControlKind::kLabel:
      return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case host::ControlKind::kFrame:
      return {L"BUTTON", BS_GROUPBOX, 0};
    case host::ControlKind::kTextBox:
      return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case host::ControlKind::kListBox:
      return {L"LISTBOX",
              WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
              WS_EX_CLIENTEDGE};
  }
  return {L"STATIC", 0, 0};
}

// The design's default and cancel buttons (a form model knows them).
std::string DefaultButtonOf(const host::DialogModel& dialog) {
  // A dialog of another kind gives an empty name, which the callers take as having no such button.
  const auto* form = dynamic_cast<const host::FormModel*>(&dialog);
  return form != nullptr ? form->DefaultButton() : std::string();
}
std::string CancelButtonOf(const host::DialogModel& dialog) {
  const auto* form = dynamic_cast<const host::FormModel*>(&dialog);
  return form != nullptr ? form->CancelButton() : std::string();
}

// An unexpected failure of a click, told as a run-time error is told.
void Report(const std::string& text) {
  const std::wstring wide = Wide(text);
  ::MessageBoxW(nullptr, wide.c_str(), nullptr, MB_OK | MB_ICONERROR);
}

}  // namespace

// Makes no window yet. Show creates it, Build fills it during WM_INITDIALOG, and Destroy ends it,
// after which Show can make a new one.
DialogWindow::DialogWindow(host::DialogModel& dialog) : dialog_(dialog) {}

DialogWindow::~DialogWindow() { Destroy(); }

void DialogWindow::Show() {
  // Showing a dialog that is already open brings its window forward instead of making a second
  // one.
  if (window_ != nullptr && ::IsWindow(window_)) {
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::SetForegroundWindow(window_);
    ::BringWindowToTop(window_);
    return;
  }
  const std::vector<WORD> design = DialogTemplate();
  // A template is read as DWORD-aligned.
  std::vector<DWORD> aligned((design.size() + 1) / 2, 0);
  // The template has 27 words, so 14 DWORDs hold it and the last two bytes stay zero.
  std::memcpy(aligned.data(), design.data(), design.size() * sizeof(WORD));
  // WM_INITDIALOG reaches Procedure before this call returns, so window_ is set and the controls
  // are built by the time the result is checked.
  HWND made = ::CreateDialogIndirectParamW(
      Module(), reinterpret_cast<const DLGTEMPLATE*>(aligned.data()),
      /*no owner*/ nullptr, &DialogWindow::Procedure,
      reinterpret_cast<LPARAM>(this));
  if (made == nullptr) {
    throw platform::RuntimeError(
        static_cast<int32_t>(HRESULT_FROM_WIN32(::GetLastError())),
        std::string(kErrorSource), "The dialog window could not be made");
  }
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::SetForegroundWindow(window_);
}

// Runs from WM_INITDIALOG, once for each window. The property has to come first: Procedure finds
// this object through it, also for notifications that controls send while they are being filled.
void DialogWindow::Build() {
  ::SetPropW(window_, kOwnerProperty, this);

  HDC screen = ::GetDC(nullptr);
  const int dpi_x = ::GetDeviceCaps(screen, LOGPIXELSX);
  const int dpi_y = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // Designs measure in twips, 1440 to the inch. At 96 dots per inch, 3000 twips are 3000 * 96 /
  // 1440 = 200 pixels. Both directions are converted separately because their resolutions may
  // differ.
  auto px = [&](int32_t twips) {
    return ::MulDiv(twips, dpi_x, kTwipsPerInch);
  };
  auto py = [&](int32_t twips) {
    return ::MulDiv(twips, dpi_y, kTwipsPerInch);
  };

  // The client area as designed, the window centred on the screen.
  RECT frame{0, 0, px(dialog_.ClientWidth()), py(dialog_.ClientHeight())};
  ::AdjustWindowRectEx(
      &frame, static_cast<DWORD>(::GetWindowLongW(window_, GWL_STYLE)), FALSE,
      static_cast<DWORD>(::GetWindowLongW(window_, GWL_EXSTYLE)));
  // The adjustment moved left and top below zero to make room for border and caption, so the size
  // is the difference of the edges.
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(window_, nullptr,
                 (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

  // This font belongs to the dialog box, which made it from the template. It therefore stays out
  // of own_fonts_, and Destroy does not delete it.
  font_ = reinterpret_cast<HFONT>(::SendMessageW(window_, WM_GETFONT, 0, 0));
  const std::vector<host::ControlDef>& controls = dialog_.Controls();
  const std::string default_button = DefaultButtonOf(dialog_);
  // Kept parallel to the model's list, so that one index serves both, whatever order the windows
  // are made in.
  controls_.assign(controls.size(), nullptr);
  // Made in tab order: the dialog box's Tab key follows it.
  std::vector<size_t> order(controls.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorts indexes, not controls, so identifiers still follow the design: tab indexes 2, 0, 1 give
  // the order 1, 2, 0. Equal tab indexes keep their design order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return controls[a].tab_index < controls[b].tab_index;
  });
  for (const size_t index : order) {
    const host::ControlDef& control = controls[index];
    int left = control.left;
    int top = control.top;
    // A contained control is placed relative to its container, but its window is a child of the
    // dialog itself. The container's offset is therefore added: 120 twips inside a frame at 240
    // make 360.
    if (!control.container.empty()) {
      const auto container = std::find_if(controls.begin(), controls.end(),
                                          [&](const host::ControlDef& c) {
                                            return c.name == control.container;
                                          });
      if (container != controls.end()) {
        left += container->left;
        top += container->top;
      }
    }
    const ControlClass kind =
        ClassOf(control.kind, control.name == default_button);
    const std::wstring text = Wide(control.caption);
    HWND made = ::CreateWindowExW(
        kind.extended_style, kind.name, text.c_str(),
        WS_CHILD | WS_VISIBLE | kind.style, px(left), py(top),
        px(control.width), py(control.height), window_,
        reinterpret_cast<HMENU>(
            static_cast<INT_PTR>(kFirstControlId + static_cast<int>(index))),
        Module(), nullptr);
    // A control that cannot be made is left out and the dialog still opens. Its entry stays null,
    // which ShowModelValues skips.
    if (made == nullptr) continue;
    controls_[index] = made;
    HFONT font = font_;
    if (control.bold || !control.font_name.empty() || control.font_size > 0) {
      LOGFONTW look{};
      // Starts from the dialog's font, so that whatever the control does not set stays as in the
      // rest of the dialog.
      if (font_ != nullptr) ::GetObjectW(font_, sizeof look, &look);
      if (!control.font_name.empty()) {
        const std::wstring face = Wide(control.font_name);
        // Copies at most 31 of the 32 places, leaving the last one for the terminating zero.
        wcsncpy(look.lfFaceName, face.c_str(), LF_FACESIZE - 1);
      }
      if (control.font_size > 0) {
        // A negative height means the height of the characters without internal leading. A point
        // is 1/72 inch: 8 points at 96 dots per inch are 10.67, rounded to 11 and stored as -11.
        look.lfHeight =
            -static_cast<LONG>(control.font_size * dpi_y / 72.0 + 0.5);
      }
      if (control.bold) look.lfWeight = FW_BOLD;
      if (HFONT own = ::CreateFontIndirectW(&look); own != nullptr) {
        // A control uses its font without owning it, so the font is kept here until Destroy.
        own_fonts_.push_back(own);
        font = own;
      }
    }
    ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  // Tells the dialog box which identifier Enter stands for in place of IDOK. The loop looks for
  // the name because the identifier comes from the position in the design.
  if (!default_button.empty()) {
    for (size_t i = 0; i < controls.size(); ++i) {
      if (controls[i].name == default_button) {
        ::SendMessageW(
            window_, DM_SETDEFID,
            static_cast<WPARAM>(kFirstControlId + static_cast<int>(i)), 0);
      }
    }
  }
  ShowModelValues();
  // The caption last: a window found by its caption is complete.
  const std::wstring caption = Wide(dialog_.Caption());
  ::SetWindowTextW(window_, caption.c_str());
  // A modeless dialog handles Tab, Enter and Escape only if the message loop calls
  // IsDialogMessageW. The hook does that for this thread, whoever runs the loop.
  hook_ = ::SetWindowsHookExW(WH_GETMESSAGE, &DialogWindow::KeyHook, nullptr,
                              ::GetCurrentThreadId());
}

void DialogWindow::ShowModelValues() {
  // Setting the text of an edit control sends EN_CHANGE, and OnCommand would write that back into
  // the model. The flag prevents it and has to be lowered on both ways out.
  showing_values_ = true;
  const std::vector<host::ControlDef>& controls = dialog_.Controls();
  try {
    for (size_t i = 0; i < controls.size(); ++i) {
      HWND control = controls_[i];
      if (control == nullptr) continue;
      if (controls[i].kind == host::ControlKind::kTextBox) {
        const std::string text = dialog_.Text(controls[i].name);
        // Text that is already right is left alone, since setting it again would move the caret to
        // the start while the user types.
        if (TextOf(control) != text) {
          ::SetWindowTextW(control, Wide(text).c_str());
        }
      } else if (controls[i].kind == host::ControlKind::kListBox) {
        ::SendMessageW(control, LB_RESETCONTENT, 0, 0);
        // Emptying the list also lost its selection, so the model's index is set again once the
        // items are back.
        for (const std::string& item : dialog_.ListItems(controls[i].name)) {
          ::SendMessageW(control, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(Wide(item).c_str()));
        }
        ::SendMessageW(control, LB_SETCURSEL,
                       static_cast<WPARAM>(dialog_.ListIndex(controls[i].name)),
                       0);
      }
    }
  } catch (const std::exception& error) {
    showing_values_ = false;
    Report(error.what());
    return;
  }
  showing_values_ = false;
}

void DialogWindow::OnCommand(int id, int notification) {
  if (id == IDOK || id == IDCANCEL) {
    // Enter and Escape press the design's default and cancel buttons.
    const std::string button =
        id == IDOK ? DefaultButtonOf(dialog_) : CancelButtonOf(dialog_);
    // Without a default or cancel button in the design, the key does nothing.
    if (!button.empty()) Press(button);
    return;
  }
  // Identifier 102 is index 2. One below kFirstControlId wraps to a huge index, and the check
  // below turns it away before it is used.
  const auto index = static_cast<size_t>(id - kFirstControlId);
  const std::vector<host::ControlDef>& controls = dialog_.Controls();
  if (id < kFirstControlId || index >= controls.size()) return;
  const host::ControlDef& control = controls[index];
  try {
    switch (control.kind) {
      case host::ControlKind::kCommandButton:
        if (notification == BN_CLICKED) Press(control.name);
        break;
      case host::ControlKind::kTextBox:
        if (notification == EN_CHANGE && !showing_values_) {
          dialog_.SetText(control.name, TextOf(controls_[index]));
        }
        break;
      case host::ControlKind::kListBox:
        if (notification == LBN_SELCHANGE && !showing_values_) {
          const LRESULT chosen =
              ::SendMessageW(controls_[index], LB_GETCURSEL, 0, 0);
          // LB_ERR means that nothing is selected, which the model is told as -1.
          dialog_.SetListIndex(
              control.name, chosen == LB_ERR ? -1 : static_cast<int>(chosen));
        }
        break;
      default:
        break;
    }
  } catch (const std::exception& error) {
    Report(error.what());
  }
}

// Passes the click to the model, then brings the window in line with it: refreshed while the model
// is loaded, destroyed once it is not. A click that fails is reported, and the same steps follow.
void DialogWindow::Press(std::string_view control) {
  try {
    dialog_.Click(control);
  } catch (const std::exception& error) {
    Report(error.what());
  }
  // The click may have led to Destroy already, which sets window_ to null; there is nothing left
  // to refresh then.
  if (window_ == nullptr) return;
  if (dialog_.Loaded()) {
    ShowModelValues();
  } else {
    Destroy();
  }
}

// May be called repeatedly, because each handle is checked or its list emptied. A click that
// unloads the model, the close box and the destructor all end here.
void DialogWindow::Destroy() {
  if (hook_ != nullptr) {
    ::UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
  }
  if (window_ != nullptr) {
    HWND window = window_;
    // Cleared before DestroyWindow, which sends messages while it runs: a nested Destroy then
    // finds no window to destroy a second time.
    window_ = nullptr;
    ::RemovePropW(window, kOwnerProperty);
    ::DestroyWindow(window);
  }
  controls_.clear();
  // Deleted after the window, when no control draws with them any more.
  for (HFONT font : own_fonts_) ::DeleteObject(font);
  own_fonts_.clear();
  font_ = nullptr;
}

INT_PTR CALLBACK DialogWindow::Procedure(HWND window, UINT message,
                                         WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogWindow*>(lparam);
    // The creating call has not returned the handle yet, and Build works on window_.
    self->window_ = window;
    self->Build();
    return TRUE;
  }
  // Messages that come before Build sets the property, or after Destroy removes it, find no object
  // and get the default handling.
  auto* self = static_cast<DialogWindow*>(::GetPropW(window, kOwnerProperty));
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      self->OnCommand(LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_CLOSE:
      // The close box unloads the dialog.
      try {
        self->dialog_.Close();
      } catch (const std::exception& error) {
        Report(error.what());
      }
      // Reached also when Close raised an error, so the window goes in either case.
      self->Destroy();
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT CALLBACK DialogWindow::KeyHook(int code, WPARAM wparam, LPARAM lparam) {
  auto* message = reinterpret_cast<MSG*>(lparam);
  // Only messages being removed from the queue count. One that is merely peeked at comes again and
  // would be handled twice.
  if (code == HC_ACTION && wparam == PM_REMOVE && message != nullptr &&
      message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST &&
      message->hwnd != nullptr) {
    // Key messages go to the control with the focus, so the dialog is looked up as its root
    // window. The property tells it from the thread's other windows.
    HWND root = ::GetAncestor(message->hwnd, GA_ROOT);
    if (root != nullptr && ::GetPropW(root, kOwnerProperty) != nullptr &&
        ::IsDialogMessageW(root, message)) {
      // Handled by the dialog box: the loop gets nothing to dispatch.
      message->message = WM_NULL;
      message->wParam = 0;
      message->lParam = 0;
    }
  }
  // Each open dialog sets a hook of its own. Once one has turned a key into WM_NULL, the next ones
  // fail the range check above and leave it alone.
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace quarvik::library::com

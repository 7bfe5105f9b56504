// SPDX-License-Identifier: MIT
// The COM test host: a Windows host of the library that reaches it through
// COM only. It hands the library the host double's scene as IDispatch
// objects (script_object.h), creates the library's classes by programmatic
// identifier, and runs the three actions as a user would: the hotlink tool
// pressed on a boring, the section dialog and the selection dialog filled
// in and pressed through their windows. Each hands off the document the
// host double's own suites expect for the same case, byte for byte, and
// starts the activator (a program that records its argument).
#include "platform/win32/windows_lean.h"
//
#include <gtest/gtest.h>
#include <oleauto.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "action_cases.h"
#include "dialog_driver.h"
#include "host_double.h"
#include "library/com/com_client.h"
#include "library/com/quarvik2005arcgis.h"
#include "library/com/wine_programs.h"
#include "script_object.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::testing {
namespace {

class ComTestHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(RegisterServer(false), 0); }
  static void TearDownTestSuite() { EXPECT_EQ(RegisterServer(true), 0); }

  ComTestHost() {
    // A Morvane install root, named by the current user's settings, whose
    // activator records its argument.
    std::filesystem::create_directories(dir_.path() / "Morvane Suite" / "Work");
    std::filesystem::create_directories(dir_.path() / "Morvane Suite" / "bin");
    std::filesystem::copy_file(
        std::filesystem::path(Wide(QUARVIK_ACTIVATOR)),
        dir_.path() / "Morvane Suite" / "bin" / "Tondrake.Exe");
    root_ = WindowsPath(dir_.Sub("Morvane Suite"));
    const std::wstring root = Wide(root_);
    ::RegSetKeyValueW(HKEY_CURRENT_USER, L"SOFTWARE\\QUARVIK2005", L"Path",
                      REG_SZ, root.c_str(),
                      static_cast<DWORD>((root.size() + 1) * sizeof(wchar_t)));
    dir_.WriteFile("data/Borings.lqp", kActionBoringsParameters);
  }
  ~ComTestHost() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\QUARVIK2005");
  }

  // The application of the scene (`selected` features of Borings selected),
  // and its extension.
  void OpenScene(std::vector<int64_t> selected = {}) {
    OpenLayer(ActionBorings(std::move(selected)));
  }
  void OpenLayer(contract::SceneLayer layer) {
    std::vector<contract::SceneLayer> layers;
    layers.push_back(std::move(layer));
    OpenLayers(std::move(layers));
  }
  void OpenLayers(std::vector<contract::SceneLayer> layers) {
    application_ = std::make_shared<DoubleApplication>(
        ActionScene(dir_.Sub("data"), std::move(layers)),
        WindowsPath(dir_.Sub("data")));
    app_ = HostDispatch(application_);
    HRESULT hr = S_OK;
    *extension_.Out() = CreateByProgId<IDispatch>(
        "Quarvik2005ArcGIS.clsMorvaneExt", IID_IDispatch, &hr);
    ASSERT_EQ(hr, S_OK);
    IDispatch* extension = extension_.get();
    app_->Set(L"FindExtensionByProgId",
              [extension](const Arguments& args, VARIANT* result) {
                if (args.Text(0) == "Quarvik2005ArcGIS.clsMorvaneExt") {
                  SetObject(result, extension);
                }
              });
  }

  std::string WorkFile() const {
    return TempDir::ReadFile(dir_.Sub("Morvane Suite/Work/Quarvik2005.shl"));
  }
  // What the activator received, once it has run.
  std::string ActivatorReport() const {
    return WaitForWholeFile(dir_.Sub("Morvane Suite/bin/received.txt"));
  }
  static std::string Report(const char* word) {
    return std::string("1\n[") + word + "]\n";
  }

  // A command of the library by programmatic identifier.
  ComRef<::ICommand> Command(const char* prog_id) {
    HRESULT hr = S_OK;
    ComRef<::ICommand> command(
        CreateByProgId<::ICommand>(prog_id, IID_ICommand, &hr));
    EXPECT_EQ(hr, S_OK) << prog_id;
    return command;
  }

  // Creates the dialog command `prog_id`, hands it the application and
  // clicks it; its dialog window, found by `caption` (nullptr: none).
  HWND ClickDialogCommand(const char* prog_id, const char* caption) {
    command_ = Command(prog_id);
    if (!command_) return nullptr;
    EXPECT_EQ(command_->OnCreate(app_.get()), S_OK);
    EXPECT_EQ(command_->OnClick(), S_OK);  // modeless: it returns at once
    PumpMessages();
    return FindOwnWindow(caption);
  }
  static constexpr char kSelectionCaption[] =
      "Quarvik - Selection/Udv\xC3\xA6lgelse";

  static std::string ScreenshotPath(const char* name) {
    std::filesystem::create_directories(QUARVIK_SCREENSHOT_DIR);
    return std::string(QUARVIK_SCREENSHOT_DIR) + "/" + name;
  }

  ComScope com_;
  TempDir dir_;
  std::string root_;
  std::shared_ptr<DoubleApplication> application_;
  ComRef<ScriptObject> app_;
  ComRef<IDispatch> extension_;
  ComRef<::ICommand> command_;
};

TEST_F(ComTestHost, HotlinkToolPressedOnABoringHandsItsFormOff) {
  OpenScene();
  ComRef<::ICommand> tool = Command("Quarvik2005ArcGIS.clsExtMorvaneHotlink");
  ASSERT_TRUE(tool);
  ASSERT_EQ(tool->OnCreate(app_.get()), S_OK);
  ASSERT_EQ(tool->OnClick(), S_OK);
  ComRef<::ITool> as_tool;
  ASSERT_EQ(tool->QueryInterface(IID_ITool, as_tool.OutVoid()), S_OK);
  ASSERT_EQ(as_tool->OnMouseDown(1, 0, kHotlinkPressX, kHotlinkPressY), S_OK);

  EXPECT_EQ(WorkFile(), HotlinkCaseDocument());
  EXPECT_EQ(ActivatorReport(), Report(kHotlinkWord));
  EXPECT_EQ(application_->StatusMessage(0),
            "Found something in layer 'Borings'");
}

TEST_F(ComTestHost, SectionDialogIsAWindowFilledInAndPressed) {
  // The scene's Borings, and a second layer with Danish letters in its name
  // for the list box to show.
  contract::SceneLayer danish = ActionBorings();
  danish.name = "Boringer p\xC3\xA5 \xC3\x86r\xC3\xB8";
  OpenLayers({ActionBorings(), danish});
  application_->Map().SelectLineGraphic(SectionLine());
  HWND dialog = ClickDialogCommand("Quarvik2005ArcGIS.clsExtSelectByLine",
                                   "Pellaro - Section");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(::GetWindow(dialog, GW_OWNER), nullptr);  // no owner
  EXPECT_EQ(::GetParent(dialog), nullptr);
  // The client area as designed: 5430 x 3630 twips.
  RECT client{};
  ::GetClientRect(dialog, &client);
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  EXPECT_EQ(client.right, ::MulDiv(5430, dpi, 1440));
  EXPECT_EQ(client.bottom, ::MulDiv(3630, dpi, 1440));

  // Every control as designed, in tab order.
  std::vector<std::string> texts;
  for (const ControlWindow& control : ControlsOf(dialog)) {
    texts.push_back(control.window_class + ":" + control.text);
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "Button:Ok", "Static:Save Borings in Section", "Button:Cancel",
                "Button:Name of Section in Pellaro", "Edit:ArcGIS",
                "Static:Company:", "Edit:ArcGIS", "Static:Job:", "Edit:ArcGIS",
                "Static:Section:", "ListBox:", "Static:Select Layer",
                "Edit:100", "Static:Distance (m)"}));
  const std::vector<HWND> edits = ControlsOfClass(dialog, "Edit");
  ASSERT_EQ(edits.size(), 4u);
  // Places and sizes as designed (twips), a framed control's from its
  // frame's corner: Ok at 1320 3120, 1095 x 375; the company box at
  // 1200 480 in the frame at 120 720, 1455 x 375.
  auto client_rect = [&](HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  auto px = [&](int twips) { return ::MulDiv(twips, dpi, 1440); };
  const RECT ok_rect = client_rect(ControlWithText(dialog, "Ok"));
  EXPECT_EQ(ok_rect.left, px(1320));
  EXPECT_EQ(ok_rect.top, px(3120));
  EXPECT_EQ(ok_rect.right - ok_rect.left, px(1095));
  EXPECT_EQ(ok_rect.bottom - ok_rect.top, px(375));
  const RECT company_rect = client_rect(edits[0]);
  EXPECT_EQ(company_rect.left, px(120 + 1200));
  EXPECT_EQ(company_rect.top, px(720 + 480));
  EXPECT_EQ(company_rect.right - company_rect.left, px(1455));
  const std::vector<HWND> lists = ControlsOfClass(dialog, "ListBox");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(ListItemsOf(lists[0]),
            (std::vector<std::string>{"Borings", danish.name}));
  EXPECT_EQ(::SendMessageW(lists[0], LB_GETCURSEL, 0, 0), LB_ERR);

  // Tab goes the designed way: Ok, Cancel, then the company box.
  HWND ok = ControlWithText(dialog, "Ok");
  ::SetFocus(ok);
  SendKey(VK_TAB);
  EXPECT_EQ(::GetFocus(), ControlWithText(dialog, "Cancel"));
  SendKey(VK_TAB);
  EXPECT_EQ(::GetFocus(), edits[0]);

  // A second click brings the open dialog to the front: one window.
  ASSERT_EQ(command_->OnClick(), S_OK);
  EXPECT_EQ(FindOwnWindow("Pellaro - Section"), dialog);

  TypeInto(edits[0], kSectionValues.company);
  TypeInto(edits[1], kSectionValues.job);
  TypeInto(edits[2], kSectionValues.section);
  TypeInto(edits[3], kSectionValues.distance);
  ChooseListEntry(lists[0], 0);
  EXPECT_EQ(TextOf(edits[0]), kSectionValues.company);  // Danish letters
  EXPECT_GT(SaveScreenshot(dialog, ScreenshotPath("section-dialog.bmp")), 4);

  Press(ok);
  EXPECT_FALSE(::IsWindow(dialog));  // Ok closed it
  EXPECT_EQ(WorkFile(), SectionCaseDocument());
  EXPECT_EQ(ActivatorReport(), Report(kSectionWord));
  // The search area was drawn on the map.
  EXPECT_EQ(application_->Map().added_elements().size(), 1u);
}

// A value missing: the message box says so and Ok closes the dialog; the
// close box closes it as well; each click shows it again with its initial
// values.
TEST_F(ComTestHost, SectionDialogSaysWhatIsMissingAndClosesByItsCloseBox) {
  OpenScene();
  application_->Map().SelectLineGraphic(SectionLine());
  HWND dialog = ClickDialogCommand("Quarvik2005ArcGIS.clsExtSelectByLine",
                                   "Pellaro - Section");
  ASSERT_NE(dialog, nullptr);
  {
    MessageBoxAnswerer answerer;
    Press(ControlWithText(dialog, "Ok"));  // no layer chosen
    EXPECT_EQ(answerer.texts(),
              std::vector<std::string>{"Please select a layer."});
  }
  EXPECT_FALSE(::IsWindow(dialog));
  EXPECT_EQ(WorkFile(), "");

  ASSERT_EQ(command_->OnClick(), S_OK);
  PumpMessages();
  dialog = FindOwnWindow("Pellaro - Section");
  ASSERT_NE(dialog, nullptr);
  std::vector<HWND> edits = ControlsOfClass(dialog, "Edit");
  ASSERT_EQ(edits.size(), 4u);
  TypeInto(edits[0], "Lost");
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  PumpMessages();
  EXPECT_FALSE(::IsWindow(dialog));

  ASSERT_EQ(command_->OnClick(), S_OK);
  PumpMessages();
  dialog = FindOwnWindow("Pellaro - Section");
  ASSERT_NE(dialog, nullptr);
  edits = ControlsOfClass(dialog, "Edit");
  ASSERT_EQ(edits.size(), 4u);
  EXPECT_EQ(TextOf(edits[0]), "ArcGIS");  // what was typed went with it
  EXPECT_EQ(WorkFile(), "");
}

TEST_F(ComTestHost, SelectionDialogSavesTheSelectedBorings) {
  OpenScene({1, 2});
  HWND dialog = ClickDialogCommand("Quarvik2005ArcGIS.clsExtInsertSelection",
                                   kSelectionCaption);
  ASSERT_NE(dialog, nullptr);  // the caption's Danish letter
  EXPECT_EQ(::GetWindow(dialog, GW_OWNER), nullptr);
  std::vector<std::string> texts;
  for (const ControlWindow& control : ControlsOf(dialog)) {
    texts.push_back(control.window_class + ":" + control.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Static:Save Borings/Water Works in selection",
                       "Edit:900", "Static:Enter Selection:", "Button:Save"}));
  const std::vector<HWND> edits = ControlsOfClass(dialog, "Edit");
  ASSERT_EQ(edits.size(), 1u);
  TypeInto(edits[0], kSelectionNumber);
  EXPECT_GT(SaveScreenshot(dialog, ScreenshotPath("selection-dialog.bmp")), 4);

  Press(ControlWithText(dialog, "Save"));
  EXPECT_FALSE(::IsWindow(dialog));
  EXPECT_EQ(WorkFile(), SelectionCaseDocument());
  EXPECT_EQ(ActivatorReport(), Report(kSelectionWord));
}

// Values of every kind a host hands out cross as their VARIANT types
// (VT_I2, VT_I4, VT_I8, VT_R8, VT_BOOL, VT_EMPTY) and give the host double's
// record lines.
TEST_F(ComTestHost, SelectionOfValuesOfEveryKind) {
  OpenLayer(TypedValueBorings());
  HWND dialog = ClickDialogCommand("Quarvik2005ArcGIS.clsExtInsertSelection",
                                   kSelectionCaption);
  ASSERT_NE(dialog, nullptr);
  TypeInto(ControlsOfClass(dialog, "Edit").at(0), kSelectionNumber);
  Press(ControlWithText(dialog, "Save"));
  EXPECT_EQ(WorkFile(), TypedSelectionCaseDocument());
  EXPECT_EQ(ActivatorReport(), Report(kSelectionWord));
}

TEST_F(ComTestHost, EnumeratorWalksTheHostsSelectionSet) {
  OpenScene({2, 1});
  const auto layer = application_->MxDocument()->FocusMap()->Layer(0);
  ComRef<ScriptObject> selection_set = HostDispatch(
      host::QueryHost<host::IFeatureSelection>(layer)->SelectionSet());
  HRESULT hr = S_OK;
  ComRef<IDispatch> enumerator(CreateByProgId<IDispatch>(
      "Quarvik2005ArcGIS.clsEnumFeatureClass", IID_IDispatch, &hr));
  ASSERT_EQ(hr, S_OK);

  // Create by late binding, as a script calls it.
  auto create = [&](IDispatch* argument, EXCEPINFO* exception) {
    return InvokeWithObject(enumerator.get(), L"Create", argument, exception);
  };
  EXCEPINFO exception{};
  ASSERT_EQ(create(selection_set.get(), &exception), S_OK);

  ComRef<::IEnumFeature> features;
  ASSERT_EQ(enumerator->QueryInterface(IID_IEnumFeature, features.OutVoid()),
            S_OK);
  std::vector<std::string> ids;
  for (;;) {
    ComRef<IDispatch> feature;
    ASSERT_EQ(features->Next(feature.Out()), S_OK);
    if (!feature) break;
    // The host's own feature comes back.
    const auto row =
        std::dynamic_pointer_cast<host::IRow>(HostObjectOf(feature.get()));
    ASSERT_TRUE(row);
    ids.push_back(std::get<std::string>(row->Value(2)));  // BOREHOLENO
  }
  // In id order, as every host lists a selection set.
  EXPECT_EQ(ids, (std::vector<std::string>{"a1", "b2"}));

  // An object that is no selection set is a type mismatch.
  EXPECT_EQ(create(app_.get(), &exception), DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<uint32_t>(exception.scode), 0x800A000Du);
  ::SysFreeString(exception.bstrSource);
  ::SysFreeString(exception.bstrDescription);
  ::SysFreeString(exception.bstrHelpFile);
}

TEST_F(ComTestHost, AHostObjectsFailurePassesThrough) {
  OpenScene();
  app_->Fail(L"Document",
             platform::RuntimeError(1234, "Test host",
                                    "Dokumentet kunne ikke \xC3\xA5"
                                    "bnes"));
  ComRef<::ICommand> tool = Command("Quarvik2005ArcGIS.clsExtMorvaneHotlink");
  ASSERT_TRUE(tool);
  EXPECT_EQ(static_cast<uint32_t>(tool->OnCreate(app_.get())), 0x800A04D2u);
  ComRef<IErrorInfo> info;
  ASSERT_EQ(::GetErrorInfo(0, info.Out()), S_OK);
  BSTR text = nullptr;
  info->GetSource(&text);
  EXPECT_EQ(TakeBstr(text), "Test host");
  info->GetDescription(&text);
  EXPECT_EQ(TakeBstr(text),
            "Dokumentet kunne ikke \xC3\xA5"
            "bnes");

  // A failing status bar, through IDispatch: the caller's EXCEPINFO.
  app_->Fail(L"SetStatusMessage",
             platform::RuntimeError(static_cast<int32_t>(0x80004005u),
                                    "Test host", "The status bar is gone"));
  ComRef<IDispatch> late;
  ASSERT_EQ(tool->QueryInterface(IID_IDispatch, late.OutVoid()), S_OK);
  EXCEPINFO exception{};
  EXPECT_EQ(InvokeWithObject(late.get(), L"OnCreate", app_.get(), &exception),
            DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<uint32_t>(exception.scode), 0x800A04D2u);
  EXPECT_EQ(TakeBstr(exception.bstrSource), "Test host");
  EXPECT_EQ(TakeBstr(exception.bstrDescription),
            "Dokumentet kunne ikke \xC3\xA5"
            "bnes");
  ::SysFreeString(exception.bstrHelpFile);
}

// The window of any program with that caption, once it is there.
HWND WaitForWindow(const std::wstring& caption) {
  HWND found = nullptr;
  WaitUntil([&] {
    found = ::FindWindowW(nullptr, caption.c_str());
    return found != nullptr;
  });
  return found;
}

// A VBScript host (save_selection.vbs, run by cscript) implements the object
// model in script classes and saves a selection: the user fills in its
// dialog window and presses Save while the script waits in a message box.
TEST_F(ComTestHost, VbScriptHostSavesASelectionEndToEnd) {
  ProgramRun run;
  std::thread script([&] {
    run =
        RunSystemProgram("cscript.exe //nologo \"" +
                             WindowsPath(QUARVIK_SAVE_SELECTION_SCRIPT) + "\"",
                         {});
  });
  // The script's dialog window (another program's: no assertion may leave
  // the script running).
  HWND dialog = WaitForWindow(L"Quarvik - Selection/Udv\u00E6lgelse");
  HWND edit = nullptr;
  HWND save = nullptr;
  if (dialog != nullptr) {
    edit = ::FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    save = ::FindWindowExW(dialog, nullptr, L"Button", L"Save");
  }
  EXPECT_NE(edit, nullptr);
  EXPECT_NE(save, nullptr);
  if (edit != nullptr && save != nullptr) {
    EXPECT_EQ(TextOf(edit), "900");
    TypeInto(edit, kSelectionNumber);
    // Returns once the script's process has saved (the click's handler).
    DWORD_PTR ignored = 0;
    const auto patience =
        std::chrono::duration_cast<std::chrono::milliseconds>(kPatience);
    ::SendMessageTimeoutW(save, BM_CLICK, 0, 0, SMTO_NORMAL,
                          static_cast<UINT>(patience.count()), &ignored);
    EXPECT_EQ(WorkFile(), SelectionCaseDocument());
    EXPECT_EQ(ActivatorReport(), Report(kSelectionWord));
  } else if (dialog != nullptr) {
    ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  }
  // The script goes on once its message box is answered.
  if (HWND box = WaitForWindow(L"Quarvik script host")) {
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  script.join();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::string output;
  for (const char c : run.output) {
    if (c != '\r') output.push_back(c);
  }
  EXPECT_EQ(output, "Feature|a1\nFeature|b2\n");
}

}  // namespace
}  // namespace quarvik::testing

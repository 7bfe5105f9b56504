// SPDX-License-Identifier: MIT
// The COM in-process server as COM clients meet it under Wine: regsvr32
// registers it and removes every key again, classes are created by their
// programmatic identifiers, the toolbar and the menu are walked, every
// member is reached by late binding, failures carry their error objects,
// and a VBScript run by cscript creates the three commands.
#include "platform/win32/windows_lean.h"
//
#include <gtest/gtest.h>
#include <oleauto.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/classes.h"
#include "library/com/com_client.h"
#include "library/com/quarvik2005arcgis.h"
#include "library/com/wine_programs.h"
#include "library/interfaces.h"
#include "library/library.h"
#include "platform/env.h"
#include "platform/win32/wide_text.h"
#include "support/temp_dir.h"

namespace quarvik::testing {
namespace {

// Drives the built server from outside, with the registry as state shared between the tests. The
// registration test compares exports taken before and after, while the ComServer fixture registers
// the server for its whole suite and removes it at the end, so that its tests can create classes
// by name. The entry-point test loads the library by its path and goes through the exported
// functions instead. ItemDef and WalkBar play the host that fills a bar, and CallByName plays a
// scripting client.
const std::string& kServer = ComServerPath();

TEST(ComServerRegistration, Regsvr32WritesAndRemovesEveryKey) {
  TempDir dir;
  ComScope com;
  // Taken before anything is registered, as the state that removal has to restore to the letter.
  const std::string before = ExportClasses(dir, "before");
  ASSERT_FALSE(before.empty());

  ASSERT_EQ(RegisterServer(false), 0);
  // The library's own class table is the reference, so a class added there is checked here without
  // a change to the test.
  for (const library::ClassInfo& info : library::ClassTable()) {
    CLSID clsid{};
    ASSERT_EQ(::CLSIDFromProgID(Wide(info.prog_id).c_str(), &clsid), S_OK)
        << info.prog_id;
    // A GUID in braces takes 38 characters and a terminator, so 64 is ample.
    wchar_t text[64] = {};
    ::StringFromGUID2(clsid, text, 64);
    EXPECT_EQ(Utf8(text), info.clsid) << info.prog_id;
    wchar_t server[MAX_PATH] = {};
    // RegQueryValueW counts this size in bytes, not characters, and overwrites it with the length
    // it found.
    LONG size = sizeof server;
    const std::wstring key =
        L"CLSID\\" + std::wstring(text) + L"\\InprocServer32";
    ASSERT_EQ(::RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), server, &size),
              ERROR_SUCCESS);
    // Compared as paths, so that a difference between slash and backslash does not count.
    EXPECT_EQ(std::filesystem::path(server),
              std::filesystem::path(Wide(kServer)));
  }
  // The type library and the interfaces it describes.
  ITypeLib* library = nullptr;
  // Version 1.0 under locale 1033, US English, the same three numbers that GetLibAttr must report
  // below.
  ASSERT_EQ(::LoadRegTypeLib(LIBID_Quarvik2005ArcGIS, 1, 0, 1033, &library),
            S_OK);
  BSTR name = nullptr;
  // Member -1 asks for the documentation of the library itself rather than of one of its types.
  library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
  EXPECT_EQ(TakeBstr(name), "Quarvik2005ArcGIS");
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->wMajorVerNum, 1);
  EXPECT_EQ(attributes->wMinorVerNum, 0);
  EXPECT_EQ(attributes->lcid, 1033u);
  // The attributes belong to the library and go back to it while it is still referenced; the copy
  // must not be read after this.
  library->ReleaseTLibAttr(attributes);
  library->Release();
  // A client that asks for no particular locale (the automation marshaller
  // among them) finds it too.
  library = nullptr;
  ASSERT_EQ(::LoadRegTypeLib(LIBID_Quarvik2005ArcGIS, 1, 0, 0, &library), S_OK);
  library->Release();
  for (const IID* iid : {&IID_ICommand, &IID_ITool, &IID_IExtensionConfig,
                         &IID_IToolBarDef, &IID__clsMorvaneExt}) {
    wchar_t text[64] = {};
    ::StringFromGUID2(*iid, text, 64);
    HKEY key = nullptr;
    EXPECT_EQ(::RegOpenKeyExW(HKEY_CLASSES_ROOT,
                              (L"Interface\\" + std::wstring(text)).c_str(), 0,
                              KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS)
        << Utf8(text);
    // The handle is set only when the key was opened, and the EXPECT above lets the loop go on
    // after a failure.
    if (key != nullptr) ::RegCloseKey(key);
  }
  // Proves that registration shows in the exports; without it the equality after removal could
  // hold because nothing was ever written.
  EXPECT_NE(ExportClasses(dir, "registered"), before);

  ASSERT_EQ(RegisterServer(true), 0);
  // The whole export texts are compared, so one key or value left behind, or one of another
  // program removed, fails the test.
  EXPECT_EQ(ExportClasses(dir, "after"), before);
  // Removing what is not there succeeds and changes nothing.
  EXPECT_EQ(RegisterServer(true), 0);
  EXPECT_EQ(ExportClasses(dir, "again"), before);
  library = nullptr;
  EXPECT_NE(::LoadRegTypeLib(LIBID_Quarvik2005ArcGIS, 1, 0, 0, &library), S_OK);
  CLSID gone{};
  // CO_E_CLASSSTRING is the answer for a programmatic identifier that the registry does not hold.
  EXPECT_EQ(::CLSIDFromProgID(L"Quarvik2005ArcGIS.clsMorvaneExt", &gone),
            CO_E_CLASSSTRING);
}

// An item definition of the host's: it keeps what the bar sets.
class ItemDef : public ::IItemDef {
 public:
  // One pointer serves all three interfaces because they form a single inheritance chain. No
  // AddRef is needed, as the counts below are fixed.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, IID_IItemDef)) {
      *out = static_cast<::IItemDef*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives on the test's stack, so its references are not counted and Release never
  // deletes it. A bar must therefore not keep the pointer after GetItemInfo returns.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID,
                                          DISPID*) override {
    // Late binding is refused on purpose of the test: the identifier can arrive only through a
    // direct call of put_ID.
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*,
                                   VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_ID(BSTR* id) override {
    *id = ::SysAllocString(Wide(id_).c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ID(BSTR id) override {
    // Counted before the refusal, so a refused call is still seen as an attempt.
    ++sets_;
    if (refuse_) return E_ACCESSDENIED;
    // The BSTR belongs to the caller, and TakeBstr frees what it is given; the copy made here is
    // what gets freed.
    id_ = TakeBstr(::SysAllocString(id));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Group(VARIANT_BOOL* g) override {
    *g = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Group(VARIANT_BOOL) override {
    ++sets_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SubType(LONG* t) override {
    *t = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_SubType(LONG) override {
    ++sets_;
    return S_OK;
  }

  std::string id_;
  // Counts calls of all three setters, so that WalkBar can tell an item that was given an
  // identifier from one that also got a group or subtype.
  int sets_ = 0;
  // When true, put_ID fails with E_ACCESSDENIED, to see whether the bar passes the host's error
  // on.
  bool refuse_ = false;
};

class ComServer : public ::testing::Test {
 protected:
  // Done once for the suite, because each registration starts a regsvr32 process.
  static void SetUpTestSuite() { ASSERT_EQ(RegisterServer(false), 0); }
  static void TearDownTestSuite() { EXPECT_EQ(RegisterServer(true), 0); }
  // Opened before each test body and closed after it, so a test must release its COM pointers
  // before it returns.
  ComScope com_;
};

// Serves the toolbar and the menu alike, since both offer get_ItemCount and GetItemInfo. It
// returns the identifiers in bar order, which lets the caller compare order as well as content.
template <class Bar>
std::vector<std::string> WalkBar(Bar* bar) {
  std::vector<std::string> ids;
  LONG count = 0;
  EXPECT_EQ(bar->get_ItemCount(&count), S_OK);
  // The bars tested hold three items, at positions 0 to 2, so -1 and 3 are the nearest positions
  // outside. A bar with a fourth item would need another upper value here.
  for (LONG pos : {-1L, 3L}) {  // outside the list: nothing is set
    ItemDef outside;
    EXPECT_EQ(bar->GetItemInfo(pos, &outside), S_OK);
    EXPECT_EQ(outside.sets_, 0);
  }
  for (LONG pos = 0; pos < count; ++pos) {
    ItemDef item;
    EXPECT_EQ(bar->GetItemInfo(pos, &item), S_OK);
    EXPECT_EQ(item.sets_, 1);  // the identifier only
    ids.push_back(item.id_);
  }
  return ids;
}

TEST_F(ComServer, ExtensionByProgIdThenToolbarAndMenuWalked) {
  HRESULT hr = S_OK;
  ::IExtensionConfig* config = CreateByProgId<::IExtensionConfig>(
      "Quarvik2005ArcGIS.clsMorvaneExt", IID_IExtensionConfig, &hr);
  ASSERT_EQ(hr, S_OK);
  // Starts at a value the extension should not report, so the 0 below must have been written by
  // the call.
  LONG state = -1;
  EXPECT_EQ(config->get_State(&state), S_OK);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(config->put_State(1), S_OK);
  EXPECT_EQ(config->get_State(&state), S_OK);
  EXPECT_EQ(state, 1);
  BSTR text = nullptr;
  config->get_ProductName(&text);
  EXPECT_EQ(TakeBstr(text), "Quarvik2005 Extension");
  ::IExtension* extension = nullptr;
  // Asked of the same object: the product name comes through one interface and the extension's
  // name through the other.
  ASSERT_EQ(config->QueryInterface(IID_IExtension,
                                   reinterpret_cast<void**>(&extension)),
            S_OK);
  extension->get_Name(&text);
  EXPECT_EQ(TakeBstr(text), "MorvaneExtension");
  extension->Release();
  config->Release();

  // In the order in which both bars must list them; the captions further down follow the same
  // order.
  const std::vector<std::string> items = {
      "Quarvik2005ArcGIS.clsExtSelectByLine",
      "Quarvik2005ArcGIS.clsExtInsertSelection",
      "Quarvik2005ArcGIS.clsExtMorvaneHotlink"};
  ::IToolBarDef* toolbar = CreateByProgId<::IToolBarDef>(
      "Quarvik2005ArcGIS.clsExtToolBar", IID_IToolBarDef, &hr);
  ASSERT_EQ(hr, S_OK);
  toolbar->get_Caption(&text);
  EXPECT_EQ(TakeBstr(text), "Quarvik2005 Extension Toolbar");
  EXPECT_EQ(WalkBar(toolbar), items);
  ItemDef refusing;
  refusing.refuse_ = true;
  // The host's own error code must come back unchanged instead of being swallowed or replaced.
  EXPECT_EQ(toolbar->GetItemInfo(0, &refusing), E_ACCESSDENIED);
  toolbar->Release();

  ::IMenuDef* menu = CreateByProgId<::IMenuDef>(
      "Quarvik2005ArcGIS.clsExtMenuBar", IID_IMenuDef, &hr);
  ASSERT_EQ(hr, S_OK);
  menu->get_Caption(&text);
  EXPECT_EQ(TakeBstr(text), "Quarvik2005");
  EXPECT_EQ(WalkBar(menu), items);
  // Only the presence of the interface matters, so a plain IUnknown pointer is enough to receive
  // it.
  IUnknown* root_level = nullptr;
  EXPECT_EQ(menu->QueryInterface(IID_IRootLevelMenu,
                                 reinterpret_cast<void**>(&root_level)),
            S_OK);
  if (root_level != nullptr) root_level->Release();
  menu->Release();

  // Each item the bars name is a command of the server.
  const std::vector<std::string> captions = {
      "Select Borings/Water Works from line",
      "Save Borings/Water Works in selection", "Quarvik2005 Hotlink"};
  // Items and captions are paired by index, so a new command needs an entry at the same place in
  // both lists.
  for (size_t i = 0; i < items.size(); ++i) {
    ::ICommand* command =
        CreateByProgId<::ICommand>(items[i], IID_ICommand, &hr);
    ASSERT_EQ(hr, S_OK) << items[i];
    command->get_Caption(&text);
    EXPECT_EQ(TakeBstr(text), captions[i]);
    command->Release();
  }
}

TEST(ComServerEntryPoints, ClassObjectsAndUnloadingThroughTheExports) {
  ComScope com;
  std::string reason;
  std::unique_ptr<platform::SharedLibrary> server =
      platform::Env::Default()->LoadSharedLibrary(kServer, &reason);
  // Nothing below can run without the library, so the loader's reason is printed here. The library
  // unloads when this pointer goes out of scope, and the COM objects made from it must be released
  // by then.
  ASSERT_NE(server, nullptr) << reason;
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
  auto get_class_object =
      reinterpret_cast<GetClassObject>(server->Symbol("DllGetClassObject"));
  auto can_unload_now =
      reinterpret_cast<CanUnloadNow>(server->Symbol("DllCanUnloadNow"));
  ASSERT_NE(get_class_object, nullptr);
  ASSERT_NE(can_unload_now, nullptr);
  EXPECT_NE(server->Symbol("DllRegisterServer"), nullptr);
  EXPECT_NE(server->Symbol("DllUnregisterServer"), nullptr);
  // The baseline: no object exists yet, so the server may be unloaded. The later answers follow
  // the life of the factory and the toolbar step by step.
  EXPECT_EQ(can_unload_now(), S_OK);

  CLSID clsid{};
  ASSERT_EQ(::CLSIDFromString(Wide(library::kClsidExtToolBar).data(), &clsid),
            S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_class_object(clsid, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(can_unload_now(), S_FALSE);  // the class object is alive
  IUnknown* aggregate = nullptr;
  // Aggregation is asked for by any non-null outer object; the factory is used because it is at
  // hand.
  IUnknown* outer = factory;
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown,
                                    reinterpret_cast<void**>(&aggregate)),
            CLASS_E_NOAGGREGATION);
  ::IToolBarDef* toolbar = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IToolBarDef,
                                    reinterpret_cast<void**>(&toolbar)),
            S_OK);
  ::ICommand* not_a_command = nullptr;
  // The class exists but is no command. If this failed request left an object behind, the last
  // check of can_unload_now would still give S_FALSE.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ICommand,
                                    reinterpret_cast<void**>(&not_a_command)),
            E_NOINTERFACE);
  // The factory goes first, so that the next S_FALSE can come only from the toolbar.
  factory->Release();
  EXPECT_EQ(can_unload_now(), S_FALSE);  // the toolbar is alive
  toolbar->Release();
  EXPECT_EQ(can_unload_now(), S_OK);

  CLSID unknown{};
  ::CLSIDFromString(L"{00000000-0000-0000-0000-000000000001}", &unknown);
  // Starts as a non-null value, so that the null below proves the function cleared the output on
  // failure.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_class_object(unknown, IID_IClassFactory, &none),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(none, nullptr);
}

// Calls `name` on `object` by late binding.
HRESULT CallByName(IDispatch* object, const wchar_t* name, WORD flags,
                   VARIANT* argument, VARIANT* result, EXCEPINFO* exception) {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
  // An unknown name ends here with the lookup's own code, before Invoke is reached.
  if (FAILED(hr)) return hr;
  DISPPARAMS params{};
  // Declared at this level because the parameters point to it until Invoke returns.
  DISPID named = DISPID_PROPERTYPUT;
  if (argument != nullptr) {
    params.rgvarg = argument;
    params.cArgs = 1;
    // Automation requires the new value of a property to be passed as a named argument with this
    // identifier; for a method the same argument stays positional.
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &named;
      params.cNamedArgs = 1;
    }
  }
  UINT bad = 0;
  return object->Invoke(id, IID_NULL, 1033, flags, &params, result, exception,
                        &bad);
}

TEST_F(ComServer, LateBindingReachesEveryMemberAndFailuresCarryTheirError) {
  HRESULT hr = S_OK;
  IDispatch* tool = CreateByProgId<IDispatch>(
      "Quarvik2005ArcGIS.clsExtMorvaneHotlink", IID_IDispatch, &hr);
  ASSERT_EQ(hr, S_OK);
  // Members of the command, of the tool and of the class's own interface.
  const struct {
    const wchar_t* name;
    VARTYPE type;
  } members[] = {{L"Caption", VT_BSTR},    {L"Category", VT_BSTR},
                 {L"Name", VT_BSTR},       {L"Checked", VT_BOOL},
                 {L"Cursor", VT_I4},       {L"Deactivate", VT_BOOL},
                 {L"HelpContextID", VT_I4}};
  // Both flags are passed together, as scripting clients do, because the list mixes properties
  // such as Caption with the method Deactivate. The type of the result then shows that the right
  // member was reached.
  for (const auto& member : members) {
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO exception{};
    EXPECT_EQ(
        CallByName(tool, member.name, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                   nullptr, &result, &exception),
        S_OK)
        << Utf8(member.name);
    EXPECT_EQ(V_VT(&result), member.type) << Utf8(member.name);
    ::VariantClear(&result);
  }
  VARIANT feature;
  ::VariantInit(&feature);
  V_VT(&feature) = VT_DISPATCH;
  // A null object is what a script passes as Nothing; the call must accept it and succeed.
  V_DISPATCH(&feature) = nullptr;
  EXPECT_EQ(CallByName(tool, L"MorvaneHotlink", DISPATCH_METHOD, &feature,
                       nullptr, nullptr),
            S_OK);
  EXPECT_EQ(CallByName(tool, L"NoSuchMember", DISPATCH_METHOD, nullptr, nullptr,
                       nullptr),
            DISP_E_UNKNOWNNAME);

  // Enabled without OnCreate: run-time error 91 with its description.
  VARIANT result;
  ::VariantInit(&result);
  EXCEPINFO exception{};
  EXPECT_EQ(CallByName(tool, L"Enabled", DISPATCH_PROPERTYGET, nullptr, &result,
                       &exception),
            DISP_E_EXCEPTION);
  // The low word 0x5B is 91 in decimal, the run-time error number, and 0x800A in the high word
  // marks it as a control error.
  EXPECT_EQ(static_cast<uint32_t>(exception.scode), 0x800A005Bu);
  // The strings of an EXCEPINFO belong to the caller: TakeBstr frees two of them, and the help
  // file is freed directly.
  EXPECT_EQ(TakeBstr(exception.bstrDescription),
            "Object variable or With block variable not set");
  EXPECT_EQ(TakeBstr(exception.bstrSource), "Quarvik2005ArcGIS");
  ::SysFreeString(exception.bstrHelpFile);

  // The same failure through the dual interface, with its error object.
  ::ICommand* command = nullptr;
  ASSERT_EQ(
      tool->QueryInterface(IID_ICommand, reinterpret_cast<void**>(&command)),
      S_OK);
  VARIANT_BOOL enabled = VARIANT_TRUE;
  // A direct call has no EXCEPINFO, so the same code arrives as the HRESULT and the text has to
  // travel in the thread's error object.
  EXPECT_EQ(static_cast<uint32_t>(command->get_Enabled(&enabled)), 0x800A005Bu);
  ISupportErrorInfo* support = nullptr;
  ASSERT_EQ(command->QueryInterface(IID_ISupportErrorInfo,
                                    reinterpret_cast<void**>(&support)),
            S_OK);
  // A client asks this before it trusts the thread's error object, which could otherwise stem from
  // some earlier call.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICommand), S_OK);
  support->Release();
  IErrorInfo* info = nullptr;
  // Hands over the thread's error object and clears it there, so it can be fetched only once and
  // has to be released.
  ASSERT_EQ(::GetErrorInfo(0, &info), S_OK);
  BSTR description = nullptr;
  info->GetDescription(&description);
  EXPECT_EQ(TakeBstr(description),
            "Object variable or With block variable not set");
  info->Release();
  command->Release();
  tool->Release();

  // A property written by late binding.
  IDispatch* extension = CreateByProgId<IDispatch>(
      "Quarvik2005ArcGIS.clsMorvaneExt", IID_IDispatch, &hr);
  ASSERT_EQ(hr, S_OK);
  VARIANT state;
  ::VariantInit(&state);
  V_VT(&state) = VT_I4;
  // Differs from the 1 that another test writes, and is read back through the same late-bound
  // route.
  V_I4(&state) = 2;
  EXPECT_EQ(CallByName(extension, L"State", DISPATCH_PROPERTYPUT, &state,
                       nullptr, nullptr),
            S_OK);
  ::VariantInit(&result);
  EXPECT_EQ(CallByName(extension, L"State", DISPATCH_PROPERTYGET, nullptr,
                       &result, nullptr),
            S_OK);
  EXPECT_EQ(V_I4(&result), 2);
  extension->Release();
}

// The script a late-binding client runs: each command by programmatic
// identifier, its texts and picture; Enabled fails before OnCreate and
// follows the extension's state after it, with a host application written
// in the script itself.
constexpr char kScript[] =
    "Option Explicit\r\n"
    "Class Application\r\n"
    "  Public Extension\r\n"
    "  Public Function FindExtensionByProgId(progId)\r\n"
    "    Set FindExtensionByProgId = Extension\r\n"
    "  End Function\r\n"
    "End Class\r\n"
    "Dim ext, app, name, cmd\r\n"
    "Set ext = CreateObject(\"Quarvik2005ArcGIS.clsMorvaneExt\")\r\n"
    "Set app = New Application\r\n"
    "Set app.Extension = ext\r\n"
    "For Each name In Array(\"clsExtSelectByLine\", "
    "\"clsExtInsertSelection\", \"clsExtMorvaneHotlink\")\r\n"
    "  Set cmd = CreateObject(\"Quarvik2005ArcGIS.\" & name)\r\n"
    "  WScript.Echo name & \"|\" & cmd.Caption & \"|\" & cmd.Tooltip & \"|\" "
    "& cmd.Bitmap\r\n"
    "  On Error Resume Next\r\n"
    "  WScript.Echo \"Enabled|\" & cmd.Enabled\r\n"
    "  If Err.Number <> 0 Then WScript.Echo \"Error|\" & Err.Number & \"|\" & "
    "Err.Source & \"|\" & Err.Description\r\n"
    "  Err.Clear\r\n"
    "  On Error GoTo 0\r\n"
    "  If name <> \"clsExtMorvaneHotlink\" Then\r\n"
    "    cmd.OnCreate app\r\n"
    "    ext.State = 1\r\n"
    "    WScript.Echo \"Enabled|\" & cmd.Enabled\r\n"
    "    ext.State = 2\r\n"
    "    WScript.Echo \"Enabled|\" & cmd.Enabled\r\n"
    "  End If\r\n"
    "Next\r\n";

// CreateObject looks the names up in the registry, so the script depends on the fixture's
// registration; it runs in a process of its own.
TEST_F(ComServer, VbScriptCreatesTheThreeCommandsByProgId) {
  TempDir dir;
  const std::string script = dir.WriteFile("commands.vbs", kScript);
  const ProgramRun run = RunSystemProgram(
      "cscript.exe //nologo \"" + WindowsPath(script) + "\"", {});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::string output;
  // The script host ends its lines with CR and LF; dropping each CR lets the expected text use
  // plain line feeds.
  for (const char c : run.output) {
    if (c != '\r') output.push_back(c);
  }
  // The script sees 91 rather than the full 0x800A005B, since VBScript reports control errors by
  // their low word.
  const std::string not_set =
      "Error|91|Quarvik2005ArcGIS|Object variable or With block variable not "
      "set\n";
  // The pictures are the library's own, whoever asks.
  auto bitmap = [](std::string_view prog_id) {
    // Created in this process straight from the class table, without COM, so the picture numbers
    // of the script's process are compared with the library's own.
    host::ComPtr<library::ICommand> command =
        host::QueryInterface<library::ICommand>(
            library::FindClassByProgId(prog_id)->create(library::TheLibrary()));
    return std::to_string(command->Bitmap());
  };
  // For each command the first Enabled line is absent, because the failing read abandons the whole
  // Echo statement, and the error line takes its place. After OnCreate, state 1 gives True and
  // state 2 gives False. The hotlink command is not given OnCreate by the script, so its part ends
  // with the error.
  EXPECT_EQ(output,
            "clsExtSelectByLine|Select Borings/Water Works from line|Select "
            "Borings/Water Works from line|" +
                bitmap(library::kProgIdExtSelectByLine) + "\n" + not_set +
                "Enabled|True\nEnabled|False\n"
                "clsExtInsertSelection|Save Borings/Water Works in "
                "selection|Save Borings/Water Works in selection|" +
                bitmap(library::kProgIdExtInsertSelection) + "\n" + not_set +
                "Enabled|True\nEnabled|False\n"
                "clsExtMorvaneHotlink|Quarvik2005 Hotlink|Quarvik2005 "
                "Hotlink|" +
                bitmap(library::kProgIdExtMorvaneHotlink) + "\n" + not_set);
}

}  // namespace
}  // namespace quarvik::testing

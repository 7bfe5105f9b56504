// SPDX-License-Identifier: MIT
// What a client learns of the server without its headers: each class's
// type information (its default interface with every member it answers to
// by name, under the dispatch identifiers IDispatch uses), the version
// resource of the file, registration for the current user only, and calls
// from another apartment through the standard proxy.
#include "platform/win32/windows_lean.h"
//
#include <gtest/gtest.h>
#include <ocidl.h>
#include <oleauto.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/classes.h"
#include "library/com/com_client.h"
#include "library/com/quarvik2005arcgis.h"
#include "platform/win32/handle.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::testing {
namespace {

// The names of the members `info` describes (IUnknown's and IDispatch's
// left out), with their dispatch identifiers.
std::vector<std::pair<std::string, MEMBERID>> MembersOf(ITypeInfo* info) {
  // An empty list means that the type attributes could not be read, so callers that need members
  // must check for emptiness themselves.
  std::vector<std::pair<std::string, MEMBERID>> members;
  TYPEATTR* attributes = nullptr;
  if (FAILED(info->GetTypeAttr(&attributes))) return members;
  for (UINT i = 0; i < attributes->cFuncs; ++i) {
    FUNCDESC* function = nullptr;
    if (FAILED(info->GetFuncDesc(i, &function))) continue;
    BSTR name = nullptr;
    UINT count = 0;
    // Asking for one name yields the member's own; its parameter names, which GetNames would put
    // after it, are not fetched.
    info->GetNames(function->memid, &name, 1, &count);
    const bool restricted = (function->wFuncFlags & FUNCFLAG_FRESTRICTED) != 0;
    // The identifier is copied out first because ReleaseFuncDesc frees the descriptor it sits in.
    const MEMBERID id = function->memid;
    info->ReleaseFuncDesc(function);
    std::string text = TakeBstr(name);
    // A property with a getter and a setter has two descriptors under one name, so only the first
    // is kept. The restricted flag is what filters out the IUnknown and IDispatch methods.
    if (!restricted &&
        std::find_if(members.begin(), members.end(), [&](const auto& m) {
          return m.first == text;
        }) == members.end()) {
      members.emplace_back(text, id);
    }
  }
  info->ReleaseTypeAttr(attributes);
  return members;
}

// Gives an all-zero GUID when the attributes cannot be read, and then leaves `kind` as the caller
// set it.
GUID GuidOf(ITypeInfo* info, TYPEKIND* kind = nullptr) {
  TYPEATTR* attributes = nullptr;
  GUID guid{};
  if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
    guid = attributes->guid;
    if (kind != nullptr) *kind = attributes->typekind;
    info->ReleaseTypeAttr(attributes);
  }
  return guid;
}

class ComTypeInfo : public ::testing::Test {
 protected:
  // Registration is done once for the suite and undone after its last test, while com_ is built
  // anew for each test.
  static void SetUpTestSuite() { ASSERT_EQ(RegisterServer(false), 0); }
  static void TearDownTestSuite() { EXPECT_EQ(RegisterServer(true), 0); }
  ComScope com_;
};

// Builds two name lists per class, one from the default interface and one from the interfaces the
// coclass names, and requires them to be equal. The listed identifiers are then checked against
// what the live object answers.
TEST_F(ComTypeInfo, DefaultInterfaceListsEveryMemberUnderItsDispatchId) {
  for (const library::ClassInfo& info : library::ClassTable()) {
    SCOPED_TRACE(std::string(info.prog_id));
    HRESULT hr = S_OK;
    ComRef<IDispatch> object;
    *object.Out() = CreateByProgId<IDispatch>(info.prog_id, IID_IDispatch, &hr);
    ASSERT_EQ(hr, S_OK);

    // The class as the type library describes it: its interfaces.
    ComRef<IProvideClassInfo> provide;
    ASSERT_EQ(object->QueryInterface(IID_IProvideClassInfo, provide.OutVoid()),
              S_OK);
    ComRef<ITypeInfo> coclass;
    ASSERT_EQ(provide->GetClassInfo(coclass.Out()), S_OK);
    TYPEKIND kind{};
    CLSID clsid{};
    ::CLSIDFromString(Wide(info.clsid).c_str(), &clsid);
    // Should GetTypeAttr fail, `kind` stays 0, which is TKIND_ENUM, so the check below fails as
    // well.
    EXPECT_TRUE(IsEqualGUID(GuidOf(coclass.get(), &kind), clsid));
    EXPECT_EQ(kind, TKIND_COCLASS);

    UINT count = 0;
    ASSERT_EQ(object->GetTypeInfoCount(&count), S_OK);
    ASSERT_EQ(count, 1u);
    ComRef<ITypeInfo> described;
    ASSERT_EQ(object->GetTypeInfo(0, 0, described.Out()), S_OK);
    const auto members = MembersOf(described.get());

    // The default interface is the class's default, and every member of
    // every interface the class implements is among its members.
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attributes), S_OK);
    // The count is copied and the attributes released before the loop, since a failed ASSERT there
    // returns from the test at once and would leak them.
    const UINT interfaces = attributes->cImplTypes;
    coclass->ReleaseTypeAttr(attributes);
    std::set<std::string> implemented;
    for (UINT i = 0; i < interfaces; ++i) {
      // A reference type handle has meaning only to the type info that gave it, so coclass both
      // hands it out and resolves it.
      HREFTYPE reference = 0;
      ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &reference), S_OK);
      ComRef<ITypeInfo> interface_info;
      ASSERT_EQ(coclass->GetRefTypeInfo(reference, interface_info.Out()), S_OK);
      INT flags = 0;
      coclass->GetImplTypeFlags(i, &flags);
      // The comparison is by GUID because two ITypeInfo pointers may differ and still describe the
      // same type.
      if ((flags & IMPLTYPEFLAG_FDEFAULT) != 0) {
        EXPECT_TRUE(
            IsEqualGUID(GuidOf(interface_info.get()), GuidOf(described.get())));
      }
      // Only names are gathered. The set folds a member that several interfaces share into one
      // entry, whatever identifier each gives it.
      for (const auto& [name, id] : MembersOf(interface_info.get())) {
        implemented.insert(name);
      }
    }
    std::set<std::string> listed;
    for (const auto& [name, id] : members) listed.insert(name);
    // Equality works both ways: a member missing from the default interface fails, and so does one
    // that no implemented interface has.
    EXPECT_EQ(listed, implemented);
    // Two empty sets would compare equal, for instance if MembersOf had failed on both sides.
    EXPECT_FALSE(listed.empty());

    // IDispatch knows each listed member by the identifier listed, and
    // nothing else.
    for (const auto& [name, id] : members) {
      // GetIDsOfNames takes pointers to writable text, so the name needs a buffer of its own that
      // lives through the call.
      std::wstring wide = Wide(name);
      LPOLESTR names[] = {wide.data()};
      DISPID asked = DISPID_UNKNOWN;
      EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &asked), S_OK)
          << name;
      EXPECT_EQ(asked, id) << name;
    }
    std::wstring unknown = L"NoSuchMember";
    LPOLESTR unknown_names[] = {unknown.data()};
    DISPID none = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, unknown_names, 1, 0, &none),
              DISP_E_UNKNOWNNAME);
  }
}

// Walks the function descriptors and calls the getters by number alone, as a late-bound client
// would, without asking for a name.
TEST_F(ComTypeInfo, EveryPropertyIsReadByItsListedIdentifier) {
  HRESULT hr = S_OK;
  ComRef<IDispatch> tool;
  *tool.Out() = CreateByProgId<IDispatch>(
      "Quarvik2005ArcGIS.clsExtMorvaneHotlink", IID_IDispatch, &hr);
  ASSERT_EQ(hr, S_OK);
  ComRef<ITypeInfo> described;
  ASSERT_EQ(tool->GetTypeInfo(0, 0, described.Out()), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(described->GetTypeAttr(&attributes), S_OK);
  int read = 0;
  for (UINT i = 0; i < attributes->cFuncs; ++i) {
    FUNCDESC* function = nullptr;
    ASSERT_EQ(described->GetFuncDesc(i, &function), S_OK);
    // Setters, methods and getters with arguments are passed over. In a dispatch description the
    // getter's result is its return value and does not count in cParams.
    if (function->invkind == INVOKE_PROPERTYGET && function->cParams == 0 &&
        (function->wFuncFlags & FUNCFLAG_FRESTRICTED) == 0) {
      DISPPARAMS none{};
      VARIANT result;
      ::VariantInit(&result);
      EXCEPINFO exception{};
      UINT bad = 0;
      const HRESULT got =
          tool->Invoke(function->memid, IID_NULL, 0, DISPATCH_PROPERTYGET,
                       &none, &result, &exception, &bad);
      // Enabled fails before OnCreate, with its own error; none is unknown.
      EXPECT_TRUE(got == S_OK || got == DISP_E_EXCEPTION) << function->memid;
      // DISP_E_EXCEPTION means the identifier was found and its getter ran but reported an error.
      // An unknown identifier would give DISP_E_MEMBERNOTFOUND and fail the check above. The
      // strings in EXCEPINFO belong to the caller, hence the frees.
      if (got == DISP_E_EXCEPTION) {
        EXPECT_EQ(static_cast<uint32_t>(exception.scode), 0x800A005Bu);
        ::SysFreeString(exception.bstrSource);
        ::SysFreeString(exception.bstrDescription);
        ::SysFreeString(exception.bstrHelpFile);
      }
      ::VariantClear(&result);
      // Getters that ended in an exception are counted too, so the total does not depend on the
      // tool's state.
      ++read;
    }
    described->ReleaseFuncDesc(function);
  }
  described->ReleaseTypeAttr(attributes);
  EXPECT_EQ(read, 11);  // ten of the command's, the tool's Cursor
}

TEST(ComServerFile, VersionResourceNamesProductVersionAndCopyright) {
  const std::wstring path = Wide(ComServerPath());
  DWORD ignored = 0;
  // A size of 0 means the file could not be read or carries no version resource.
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> data(size);
  ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  // VerQueryValueW returns pointers into `data`, so `fixed` and the strings below are valid only
  // while that vector lives and are not freed.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\",
                               reinterpret_cast<void**>(&fixed), &length));
  // The high word holds the major number and the low word the minor one: 0x0001 and 0x0000 here.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);           // .0.0
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  // The strings are looked up in one fixed language block; a string stored only under another
  // block comes back as "(none)".
  auto text = [&](const wchar_t* name) {
    const std::wstring key =
        std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT chars = 0;
    if (!::VerQueryValueW(data.data(), key.c_str(),
                          reinterpret_cast<void**>(&value), &chars)) {
      return std::string("(none)");
    }
    return Utf8(value);
  };
  EXPECT_EQ(text(L"ProductName"), "Quarvik2005ArcGIS");
  EXPECT_EQ(text(L"FileVersion"), "1.0.0.0");
  EXPECT_EQ(text(L"ProductVersion"), "1.0.0.0");
  EXPECT_EQ(text(L"OriginalFilename"), "Quarvik2005ArcGIS.dll");
  // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
  // the rest of the notice open.
  EXPECT_EQ(text(L"LegalCopyright").rfind("Copyright (c) 2026 ", 0), 0u);
}

TEST(ComServerRegistration, PerUserRegistrationTouchesTheUsersClassesOnly) {
  TempDir dir;
  ComScope com;
  // These first exports are the baseline; the later ones are compared with them byte for byte.
  const std::string machine = ExportKey(dir, "HKLM\\Software\\Classes", "m0");
  const std::string user = ExportKey(dir, "HKCU\\Software\\Classes", "u0");

  // With /n regsvr32 skips DllRegisterServer, and /i:user makes it call DllInstall with the text
  // "user" instead.
  ASSERT_EQ(Regsvr32("/n /i:user"), 0);
  // (Compared whole, not printed: the exports are long.)
  EXPECT_TRUE(ExportKey(dir, "HKLM\\Software\\Classes", "m1") == machine);
  const std::string registered =
      ExportKey(dir, "HKCU\\Software\\Classes", "u1");
  // Without this difference, the later check that the user's keys are back as before would prove
  // nothing.
  EXPECT_FALSE(registered == user);
  // The keys as reg exports them (UTF-16), found by their names.
  for (const char* name : {"Quarvik2005ArcGIS.clsExtMorvaneHotlink",
                           "InprocServer32", "TypeLib", "ProxyStubClsid32"}) {
    // The search runs over raw bytes, so the name is turned into its UTF-16 bytes first: "TypeLib"
    // becomes 14 bytes.
    const std::wstring wide = Wide(name);
    const std::string bytes(reinterpret_cast<const char*>(wide.data()),
                            wide.size() * sizeof(wchar_t));
    EXPECT_NE(registered.find(bytes), std::string::npos) << name;
  }
  // (Wine's class lookups read the machine's classes only, so the user's
  // registration is not created from here.)

  ASSERT_EQ(Regsvr32("/u /n /i:user"), 0);
  EXPECT_TRUE(ExportKey(dir, "HKLM\\Software\\Classes", "m2") == machine);
  EXPECT_TRUE(ExportKey(dir, "HKCU\\Software\\Classes", "u2") == user);
  // Unregistering again, with the keys already gone, must still succeed and change nothing.
  EXPECT_EQ(Regsvr32("/u /n /i:user"), 0);
  EXPECT_TRUE(ExportKey(dir, "HKCU\\Software\\Classes", "u3") == user);
}

// Waits for `done` while the apartment's messages are handled (the calls of
// another apartment arrive as messages); gives up after a silence of
// kPatience.
void PumpUntil(HANDLE done) {
  const DWORD patience = static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count());
  // With one handle, WAIT_OBJECT_0 + 1 reports a message; the event itself or a timeout ends the
  // loop. The wait starts afresh after each batch of messages.
  while (::MsgWaitForMultipleObjects(1, &done, FALSE, patience, QS_ALLINPUT) ==
         WAIT_OBJECT_0 + 1) {
    MSG message;
    // The queue is emptied before waiting again, because messages already seen but left in it
    // would not wake the next wait.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::DispatchMessageW(&message);
    }
  }
}

TEST_F(ComTypeInfo, MultithreadedApartmentCallsThroughTheStandardProxy) {
  // These start at values the checks at the end reject, so a step that the client thread never
  // reached shows up as a failure.
  HRESULT created = E_FAIL;
  HRESULT read = E_FAIL;
  HRESULT own = S_OK;
  HRESULT late = E_FAIL;
  std::string caption;
  int count = 0;
  const platform::win32::Handle done(
      ::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread client([&] {
    ComScope mta(COINIT_MULTITHREADED);
    ::IToolBarDef* toolbar = CreateByProgId<::IToolBarDef>(
        "Quarvik2005ArcGIS.clsExtToolBar", IID_IToolBarDef, &created);
    // If creation fails the calls are skipped, but the event is still set and the waiting thread
    // goes on.
    if (toolbar != nullptr) {
      BSTR text = nullptr;
      read = toolbar->get_Caption(&text);
      caption = TakeBstr(text);
      LONG items = 0;
      toolbar->get_ItemCount(&items);
      count = static_cast<int>(items);
      // The server's private interface does not cross: this is a proxy.
      IUnknown* private_interface = nullptr;
      const IID own_iid = {0x7db22a76,
                           0xfaf9,
                           0x4438,
                           {0x9f, 0xc9, 0xc7, 0xaa, 0x8f, 0x12, 0x83, 0x38}};
      // Standard marshaling carries an interface across apartments only if a proxy is registered
      // for it; otherwise the query answers E_NOINTERFACE.
      own = toolbar->QueryInterface(
          own_iid, reinterpret_cast<void**>(&private_interface));
      if (private_interface != nullptr) private_interface->Release();
      // Late binding through the proxy too.
      IDispatch* dispatch = nullptr;
      if (SUCCEEDED(toolbar->QueryInterface(
              IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        std::wstring name = L"ItemCount";
        LPOLESTR names[] = {name.data()};
        DISPID id = 0;
        late = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        dispatch->Release();
      }
      // The raw pointer is released by hand while `mta` is still in scope, before the thread
      // leaves its apartment.
      toolbar->Release();
    }
    ::SetEvent(done.get());
  });
  // Pumping comes before join: a thread blocked in join would not handle calls sent to its
  // apartment, and the client would wait on it forever. After join the results can be read without
  // a lock.
  PumpUntil(done.get());
  client.join();
  EXPECT_EQ(created, S_OK);
  EXPECT_EQ(read, S_OK);
  EXPECT_EQ(caption, "Quarvik2005 Extension Toolbar");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(own, E_NOINTERFACE);
  EXPECT_EQ(late, S_OK);
}

}  // namespace
}  // namespace quarvik::testing

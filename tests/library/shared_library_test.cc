// SPDX-License-Identifier: MIT
// The built shared library as a host loads it: only the entry points are
// exported, registration writes the library's own path, class objects make
// objects, and errors and host objects cross the library's edge intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library/classes.h"
#include "library/entry_points.h"
#include "library/interfaces.h"
#include "platform/error.h"
#include "platform/test_env.h"
#include "support/picture_decoder.h"
#include "support/temp_dir.h"

namespace quarvik::library {
namespace {

// Each test starts with the library freshly loaded through env_ and attached to it, so registry
// calls the library makes land in a store under temp_. Tests reach the library by name through
// Entry, and Create builds on that to go from a class id to a factory to an object. The build
// identity read from the library is handed back to it on attaching, which is what makes the attach
// succeed. TearDown undoes this in reverse: platform first, then the handle.
class SharedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    handle_ = env_.LoadSharedLibrary(QUARVIK_LIBRARY_PATH, &reason);
    ASSERT_NE(handle_, nullptr) << reason;
    identity_ = Entry<QuarvikBuildIdentityFn>("QuarvikBuildIdentity")();
    attach_ = Entry<QuarvikAttachPlatformFn>("QuarvikAttachPlatform");
    ASSERT_EQ(attach_(identity_.c_str(), &env_), kSOk);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, and if loading failed attach_ was
    // never set.
    if (handle_ == nullptr) return;
    // This must come before the reset, since attach_ points into the library's code, and before
    // env_ is destroyed, since the library was given its address.
    attach_(identity_.c_str(), nullptr);
    handle_.reset();
  }

  template <class Fn>
  Fn Entry(const char* name) {
    // The symbol carries no type, so Fn must match the exported function's real signature; nothing
    // here can check that.
    void* symbol = handle_->Symbol(name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Fn>(symbol);
  }

  host::ComPtr<host::IUnknown> Create(std::string_view clsid) {
    auto get = Entry<DllGetClassObjectFn>("DllGetClassObject");
    void* raw = nullptr;
    // The copy into a std::string supplies the terminating zero that a string_view does not
    // promise.
    EXPECT_EQ(get(std::string(clsid).c_str(), "IClassFactory", &raw), kSOk);
    auto factory =
        host::ComPtr<IClassFactory>::Adopt(static_cast<IClassFactory*>(raw));
    if (!factory) return nullptr;
    return host::ComPtr<host::IUnknown>::Adopt(
        static_cast<host::IUnknown*>(factory->CreateInstance("IUnknown")));
  }

  testing::TempDir temp_;
  // Built from temp_, so it must stay declared after it.
  platform::TestEnv env_{{}, temp_.Sub("store.reg")};
  std::unique_ptr<platform::SharedLibrary> handle_;
  std::string identity_;
  QuarvikAttachPlatformFn attach_ = nullptr;
};

TEST_F(SharedLibraryTest, ExportsTheEntryPointsAndNothingOfItsInside) {
  for (const char* name :
       {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject",
        "DllCanUnloadNow", "QuarvikBuildIdentity", "QuarvikAttachPlatform",
        "QuarvikInstallFinding", "QuarvikClassIdOf", "QuarvikPictureOf",
        "QuarvikWorkFile"}) {
    EXPECT_NE(handle_->Symbol(name), nullptr) << name;
  }
  // The library's own functions and its copy of the platform stay inside.
  for (const char* name : {"_ZN7quarvik7library10TheLibraryEv",
                           "_ZN7quarvik8platform16ErrorDescriptionB5cxx11Ei"}) {
    // The lookup is by mangled name, so these strings must follow any change to the functions'
    // names or parameters; otherwise a null result proves nothing.
    EXPECT_EQ(handle_->Symbol(name), nullptr) << name;
  }
}

// The library compares a host's build identity too: a host of another build
// is refused and its platform never attached.
TEST_F(SharedLibraryTest, RefusesAHostOfAnotherBuildIdentity) {
  EXPECT_NE(identity_.find("; interface "), std::string::npos) << identity_;
  platform::TestEnv other;
  // The real identity with one character added: a comparison of the leading part alone would
  // accept it.
  EXPECT_EQ(attach_((identity_ + "x").c_str(), &other), kEBuildMismatch);
  EXPECT_EQ(attach_(nullptr, &other), kEBuildMismatch);
  // Still the platform attached before: registration writes into its store.
  ASSERT_EQ(Entry<DllRegisterServerFn>("DllRegisterServer")(), kSOk);
  const std::string sub_key = "CLSID\\" + std::string(kClsidMorvaneExt);
  platform::RegKey key = 0;
  // The key missing here and present in env_ together show that neither refused call replaced the
  // platform.
  EXPECT_EQ(other.RegOpenKeyEx(platform::kHkeyClassesRoot, sub_key, &key),
            platform::kErrorFileNotFound);
  ASSERT_EQ(env_.RegOpenKeyEx(platform::kHkeyClassesRoot, sub_key, &key),
            platform::kErrorSuccess);
  env_.RegCloseKey(key);
  ASSERT_EQ(Entry<DllUnregisterServerFn>("DllUnregisterServer")(), kSOk);
}

TEST_F(SharedLibraryTest, RegistersItsOwnPathAndUnregistersIt) {
  ASSERT_EQ(Entry<DllRegisterServerFn>("DllRegisterServer")(), kSOk);
  platform::RegKey key = 0;
  const std::string sub_key =
      "CLSID\\" + std::string(kClsidMorvaneExt) + "\\InprocServer32";
  ASSERT_EQ(env_.RegOpenKeyEx(platform::kHkeyClassesRoot, sub_key, &key), 0);
  // Zero-filled, so a shorter value ends in a zero even if it was stored without one.
  char data[4096] = {};
  uint32_t type = 0;
  uint32_t size = sizeof data;
  ASSERT_EQ(env_.RegQueryValueEx(key, "", &type,
                                 reinterpret_cast<uint8_t*>(data), &size),
            0);
  env_.RegCloseKey(key);
  // The canonical form is absolute with symbolic links resolved, so the registered path has to be
  // in that form too.
  EXPECT_EQ(std::string(data),
            std::filesystem::canonical(QUARVIK_LIBRARY_PATH).string());

  ASSERT_EQ(Entry<DllUnregisterServerFn>("DllUnregisterServer")(), kSOk);
  EXPECT_EQ(env_.RegOpenKeyEx(platform::kHkeyClassesRoot, sub_key, &key),
            platform::kErrorFileNotFound);
}

TEST_F(SharedLibraryTest, ClassIdsByProgIdAndUnloadingOnlyWhenNothingLives) {
  auto class_id_of = Entry<QuarvikClassIdOfFn>("QuarvikClassIdOf");
  EXPECT_EQ(std::string(class_id_of("Quarvik2005ArcGIS.clsExtToolBar")),
            kClsidExtToolBar);
  EXPECT_EQ(class_id_of("Quarvik2005ArcGIS.clsNothing"), nullptr);
  EXPECT_EQ(class_id_of(nullptr), nullptr);

  auto can_unload = Entry<DllCanUnloadNowFn>("DllCanUnloadNow");
  // Nothing has been created yet, so this is the baseline for the two later calls.
  EXPECT_EQ(can_unload(), kSOk);
  {
    // The factory used by Create is released when it returns; the references held in this block
    // are what keep the library in use, and they go at its closing brace.
    host::ComPtr<host::IUnknown> extension = Create(kClsidMorvaneExt);
    auto config = host::QueryInterface<IExtensionConfig>(extension);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->State(), 0);
    config->SetState(1);
    EXPECT_EQ(config->State(), 1);
    // An interface the object does not offer comes back as null, not as an error.
    EXPECT_EQ(host::QueryInterface<IToolBarDef>(extension).get(), nullptr);
    EXPECT_EQ(can_unload(), kSFalse);
  }
  EXPECT_EQ(can_unload(), kSOk);
}

TEST_F(SharedLibraryTest, PicturesByTheHandlesTheMembersGive) {
  auto picture_of = Entry<QuarvikPictureOfFn>("QuarvikPictureOf");
  auto tool = Create(kClsidExtMorvaneHotlink);
  auto command = host::QueryInterface<ICommand>(tool);
  auto tool_part = host::QueryInterface<ITool>(tool);
  ASSERT_TRUE(command && tool_part);

  QuarvikPicture bitmap{};
  ASSERT_EQ(picture_of(command->Bitmap(), &bitmap), kSOk);
  EXPECT_STREQ(bitmap.key, "HotLink");
  EXPECT_EQ(bitmap.kind, 0);
  EXPECT_EQ(bitmap.width, 16);
  EXPECT_EQ(bitmap.bits_per_pixel, 8);
  const testing::DecodedPicture bitmap_file = testing::DecodePicture(
      {reinterpret_cast<const char*>(bitmap.bytes), bitmap.size});
  // Eight bits per pixel allow 2^8 = 256 palette entries, so the decoded file agrees with the
  // reported depth.
  EXPECT_EQ(bitmap_file.palette_size, 256u);

  QuarvikPicture cursor{};
  ASSERT_EQ(picture_of(tool_part->Cursor(), &cursor), kSOk);
  EXPECT_STREQ(cursor.key, "HotLinkCursor");
  EXPECT_EQ(cursor.kind, 1);
  EXPECT_EQ(cursor.height, 32);
  const testing::DecodedPicture cursor_file = testing::DecodePicture(
      {reinterpret_cast<const char*>(cursor.bytes), cursor.size});
  EXPECT_EQ(cursor_file.kind, testing::DecodedPicture::Kind::kCursor);

  // The same bytes at the next call: the library keeps its pictures.
  QuarvikPicture again{};
  ASSERT_EQ(picture_of(command->Bitmap(), &again), kSOk);
  EXPECT_EQ(again.bytes, bitmap.bytes);

  QuarvikPicture untouched{};
  EXPECT_EQ(picture_of(0, &untouched), kEInvalidArg);
  // A handle far from a real one is refused like zero, and neither refusal may fill in the
  // structure.
  EXPECT_EQ(picture_of(command->Bitmap() + 1000, &untouched), kEInvalidArg);
  EXPECT_EQ(untouched.bytes, nullptr);
  // The handle is good here, so the missing output alone decides the code, which differs from that
  // for a bad handle.
  EXPECT_EQ(picture_of(command->Bitmap(), nullptr), kEPointer);
}

// A host item definition that refuses: the host's error passes through the
// library's member and reaches the host as the same run-time error.
class RefusingItemDef : public host::IItemDef {
 public:
  void SetId(std::string_view) override {
    throw platform::RuntimeError(5, "host", "refused");
  }
};

TEST_F(SharedLibraryTest, HostErrorsCrossTheLibraryBoundary) {
  // The object from Create is a temporary; menu's own reference keeps it alive after this
  // statement.
  auto menu = host::QueryInterface<IMenuDef>(Create(kClsidExtMenuBar));
  ASSERT_TRUE(menu);
  RefusingItemDef refusing;
  try {
    menu->GetItemInfo(0, refusing);
    // Reached only if the member swallowed the error and returned normally.
    FAIL() << "no error reached the host";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), 5);
    EXPECT_EQ(error.description(), "refused");
  }
}

}  // namespace
}  // namespace quarvik::library

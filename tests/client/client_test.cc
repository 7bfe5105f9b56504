// SPDX-License-Identifier: MIT
// The library client: it loads the built library through the platform,
// reads its registration from the store, and refuses what it cannot use
// with a typed failure and one line, a library of another build identity
// included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/component_library.h"
#include "client/component_loader.h"
#include "client/registration.h"
#include "library/identifiers.h"
#include "library/interfaces.h"
#include "platform/test_env.h"
#include "support/temp_dir.h"

namespace quarvik::client {
namespace {

using Cause = LoadFailure::Cause;

// Tests how a built component library is found, loaded and refused. Each test gets a fresh
// fixture, so a registration made in one test is not in the store of the next. A library comes
// either straight from ComponentLibrary::Load or through ComponentLoader, which takes the
// registered path or a fallback. The refusal tests for bad files go through FailureOf, which turns
// the thrown LoadError into a LoadFailure to compare and checks the wording rules shared by those
// messages.
class ClientTest : public ::testing::Test {
 protected:
  // The failure loading `path` raises.
  LoadFailure FailureOf(const std::string& path) {
    try {
      ComponentLibrary::Load(env_, path);
    } catch (const LoadError& error) {
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos)
          << "one line: " << error.what();
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos)
          << error.what();
      return error.failure();
    }
    // Reached only when Load did not throw. The failure is recorded without leaving the function,
    // so the caller gets a default LoadFailure and goes on to its own checks.
    ADD_FAILURE() << path << " was loaded";
    return {};
  }

  // Must stay declared before env_, whose initializer asks temp_ for the path of the store file.
  testing::TempDir temp_;
  platform::TestEnv env_{{}, temp_.Sub("store.reg")};
};

TEST_F(ClientTest, LoadsTheBuiltLibraryAndMakesItsClasses) {
  // Nothing is registered in this test's store, so the library has to come from the last argument,
  // the fallback path.
  ComponentLoader loader(env_, library::kProgIdMorvaneExt, "store",
                         QUARVIK_LIBRARY_PATH);
  EXPECT_EQ(loader.library().path(), QUARVIK_LIBRARY_PATH);
  auto extension = loader.Create(library::kProgIdMorvaneExt);
  ASSERT_TRUE(extension);
  EXPECT_TRUE(host::QueryInterface<library::IExtension>(extension));
  // The same unknown class is asked for twice: TryCreate answers with an empty result, while
  // Create throws and names the class in the failure's detail.
  EXPECT_FALSE(loader.TryCreate("Quarvik2005ArcGIS.clsNothing"));
  try {
    loader.Create("Quarvik2005ArcGIS.clsNothing");
    ADD_FAILURE() << "a missing class was made";
  } catch (const LoadError& error) {
    EXPECT_EQ(error.failure().cause, Cause::kNoSuchClass);
    EXPECT_EQ(error.failure().detail, "Quarvik2005ArcGIS.clsNothing");
  }
}

TEST_F(ClientTest, RegistrationIsReadBackTypedAndOtherwiseAbsent) {
  EXPECT_FALSE(FindRegistration(env_, library::kProgIdMorvaneExt));
  {
    // The block ends this local handle before the lookup, so the registration is read back through
    // env_ and not through the library object that wrote it.
    auto library = ComponentLibrary::Load(env_, QUARVIK_LIBRARY_PATH);
    ASSERT_EQ(library->RegisterServer(), library::kSOk);
  }
  const auto registration = FindRegistration(env_, library::kProgIdMorvaneExt);
  ASSERT_TRUE(registration);
  EXPECT_EQ(registration->clsid, library::kClsidMorvaneExt);
  EXPECT_FALSE(registration->library_path.empty());
  // The loader now takes the registered library, without a fallback.
  ComponentLoader loader(env_, library::kProgIdMorvaneExt, "store");
  EXPECT_EQ(loader.library().path(), registration->library_path);
  EXPECT_TRUE(loader.Create(library::kProgIdExtToolBar));
}

TEST_F(ClientTest, EachUnusableLibraryIsRefusedWithItsCause) {
  const std::string text_file = temp_.WriteFile("not-a-library.so", "text");
  struct Case {
    std::string path;
    Cause cause;
  };
  // The rows go a step further each time: no file at all, a file that is no library, a library
  // without the entry points, and one refused only for its build identity.
  const std::vector<Case> cases = {
      {temp_.Sub("missing.so"), Cause::kNoFile},
      {text_file, Cause::kNotLoadable},
      {QUARVIK_PLAIN_LIBRARY_PATH, Cause::kMissingEntry},
      {QUARVIK_FOREIGN_LIBRARY_PATH, Cause::kIdentityMismatch},
  };
  for (const Case& c : cases) {
    const LoadFailure failure = FailureOf(c.path);
    // A non-fatal check, so one wrong row still lets the remaining rows run.
    EXPECT_EQ(failure.cause, c.cause) << c.path << ": " << Describe(failure);
    EXPECT_EQ(failure.path, c.path);
  }
}

TEST_F(ClientTest, AnotherBuildIdentityIsRefusedNamingBoth) {
  const LoadFailure failure = FailureOf(QUARVIK_FOREIGN_LIBRARY_PATH);
  ASSERT_EQ(failure.cause, Cause::kIdentityMismatch);
  EXPECT_NE(failure.detail.find("interface foreign"), std::string::npos)
      << failure.detail;
  EXPECT_NE(failure.detail.find(HostBuildIdentity()), std::string::npos)
      << failure.detail;
  EXPECT_EQ(
      Describe(failure),
      "library " + std::string(QUARVIK_FOREIGN_LIBRARY_PATH) +
          " was built for another program and is refused: " + failure.detail);
}

TEST_F(ClientTest, NoRegistrationAndNoFallbackIsNotRegistered) {
  try {
    // The store name differs from the other tests' "store", which shows that the end of the
    // message below comes from this argument.
    ComponentLoader loader(env_, library::kProgIdMorvaneExt, "the-store");
    ADD_FAILURE() << "a library was loaded";
  } catch (const LoadError& error) {
    EXPECT_EQ(error.failure().cause, Cause::kNotRegistered);
    EXPECT_EQ(error.what(), std::string(library::kProgIdMorvaneExt) +
                                " is not registered in the settings store "
                                "the-store");
  }
}

}  // namespace
}  // namespace quarvik::client

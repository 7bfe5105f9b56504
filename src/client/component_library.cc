// SPDX-License-Identifier: MIT
#include "client/component_library.h"

#include <filesystem>
#include <system_error>

#include "library/build_identity.h"
#include "library/class_object.h"
#include "library/interfaces.h"
#include "platform/text.h"

namespace quarvik::client {
namespace {

using Cause = LoadFailure::Cause;

// The result is never null, so the members filled from it are called without a test. The cast
// checks nothing: Fn has to match the signature the library exports under `name`.
template <class Fn>
Fn Resolve(const platform::SharedLibrary& library, const char* name,
           const std::string& path) {
  void* symbol = library.Symbol(name);
  if (symbol == nullptr) throw LoadError({Cause::kMissingEntry, path, name});
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

std::string Describe(const LoadFailure& failure) {
  // Paths and names come from the store or the command line: echoed cut.
  const std::string path = platform::CutInput(failure.path);
  // Only the causes whose detail is a single name use this cut text. kNotLoadable and
  // kIdentityMismatch read failure.detail itself, so a new cause has to choose between the two.
  const std::string detail = platform::CutInput(failure.detail);
  switch (failure.cause) {
    case Cause::kNotRegistered:
      return detail + " is not registered in the settings store " + path;
    case Cause::kNoFile:
      return "library " + path + " cannot be loaded: no such file";
    case Cause::kNotLoadable:
      return "library " + path + " cannot be loaded: " +
             platform::CutEchoesOf(failure.detail, failure.path);
    case Cause::kMissingEntry:
      return "library " + path + " is not the component library: " + detail +
             " is missing";
    case Cause::kIdentityMismatch:
      // Both identities in full: they are the program's own texts.
      return "library " + path +
             " was built for another program and is refused: " + failure.detail;
    case Cause::kNoSuchClass:
      return detail + " is not a class of the library " + path;
  }
  // Every case above returns, so this is reached only by a value outside the enumerators. With no
  // default label, a compiler that checks switches can point out a cause added without its text.
  return "library " + path + " cannot be used";
}

// Composed on the first call and kept for the rest of the program, so the reference, and the
// c_str() handed to the library, stay valid between calls.
const std::string& HostBuildIdentity() {
  static const std::string identity = library::ComposeBuildIdentity(
      QUARVIK_VERSION_TEXT, QUARVIK_INTERFACE_FINGERPRINT);
  return identity;
}

std::unique_ptr<ComponentLibrary> ComponentLibrary::Load(
    platform::Env& env, const std::string& path) {
  // With an error_code, exists() answers false instead of raising when the path cannot be
  // examined, so that case too is reported as kNoFile.
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    throw LoadError({Cause::kNoFile, path, {}});
  }
  std::string reason;
  std::unique_ptr<platform::SharedLibrary> shared =
      env.LoadSharedLibrary(path, &reason);
  if (!shared) throw LoadError({Cause::kNotLoadable, path, reason});
  // Compared before any other call: nothing of a foreign build runs.
  const auto identity_of = Resolve<library::QuarvikBuildIdentityFn>(
      *shared, "QuarvikBuildIdentity", path);
  const char* identity = identity_of();
  // A std::string cannot be made from a null pointer, so a null identity becomes empty text and
  // goes through the same comparison as any other.
  const std::string library_identity = identity != nullptr ? identity : "";
  if (library_identity != HostBuildIdentity()) {
    throw LoadError({Cause::kIdentityMismatch, path,
                     "the library is \"" + library_identity +
                         "\", this program \"" + HostBuildIdentity() + "\""});
  }
  // The constructor is private, hence new and not make_unique. If it raises for a missing entry,
  // ~ComponentLibrary does not run and only the members already made are destroyed, which is right
  // because no platform is attached yet.
  std::unique_ptr<ComponentLibrary> library(
      new ComponentLibrary(path, std::move(shared)));
  // From here the object is complete: when this raises, the destructor runs and calls
  // attach_platform_ again, with a null platform, before the shared library is let go.
  if (library->attach_platform_(HostBuildIdentity().c_str(), &env) !=
      library::kSOk) {
    // The library compares too; it said no.
    throw LoadError({Cause::kIdentityMismatch, path,
                     "the library refused this program's build \"" +
                         HostBuildIdentity() + "\""});
  }
  return library;
}

ComponentLibrary::ComponentLibrary(
    std::string path, std::unique_ptr<platform::SharedLibrary> library)
    : path_(std::move(path)), library_(std::move(library)) {
  // These calls go through library_, because the parameter `library` has been moved from and is
  // null by now. The same holds for path_ and `path`.
  register_ = Resolve<library::DllRegisterServerFn>(*library_,
                                                    "DllRegisterServer", path_);
  unregister_ = Resolve<library::DllUnregisterServerFn>(
      *library_, "DllUnregisterServer", path_);
  get_class_object_ = Resolve<library::DllGetClassObjectFn>(
      *library_, "DllGetClassObject", path_);
  can_unload_now_ =
      Resolve<library::DllCanUnloadNowFn>(*library_, "DllCanUnloadNow", path_);
  attach_platform_ = Resolve<library::QuarvikAttachPlatformFn>(
      *library_, "QuarvikAttachPlatform", path_);
  class_id_of_ = Resolve<library::QuarvikClassIdOfFn>(
      *library_, "QuarvikClassIdOf", path_);
  work_file_ =
      Resolve<library::QuarvikWorkFileFn>(*library_, "QuarvikWorkFile", path_);
  install_finding_ = Resolve<library::QuarvikInstallFindingFn>(
      *library_, "QuarvikInstallFinding", path_);
  // Absent from a library that gives no pictures.
  picture_of_ = reinterpret_cast<library::QuarvikPictureOfFn>(
      library_->Symbol("QuarvikPictureOf"));
}

// The order matters. The platform is withdrawn first, by passing null where Load passed env, while
// the entry points can still be called. Then the library is asked whether it may go, and
// KeepLoaded has to be called before library_ is destroyed, which happens after this body.
ComponentLibrary::~ComponentLibrary() {
  attach_platform_(HostBuildIdentity().c_str(), nullptr);
  // A library whose objects are still alive stays loaded: their code is in
  // it.
  if (can_unload_now_() != library::kSOk) library_->KeepLoaded();
}

std::string ComponentLibrary::ClassIdOf(std::string_view prog_id) const {
  // A string_view need not end in a zero byte, so it is copied to get a C string for the entry
  // point. A null answer becomes "", which ComponentLoader::TryCreate takes as no such class.
  const char* clsid = class_id_of_(std::string(prog_id).c_str());
  return clsid == nullptr ? std::string() : std::string(clsid);
}

host::ComPtr<host::IUnknown> ComponentLibrary::Create(
    const std::string& clsid) {
  return library::CreateThroughClassObject(get_class_object_, clsid);
}

std::string ComponentLibrary::WorkFile() const { return work_file_(); }

hand_off::InstallFinding ComponentLibrary::InstallFinding() const {
  // The finding is copied out, so what the caller holds does not change when the library looks
  // again.
  const hand_off::InstallFinding* finding = install_finding_();
  return finding != nullptr ? *finding : hand_off::InstallFinding{};
}

std::optional<PictureFile> ComponentLibrary::PictureOf(int32_t handle) const {
  if (picture_of_ == nullptr) return std::nullopt;
  // Zeroed first, so a field the library leaves unset reads as null or 0 and the null tests below
  // have a defined value to look at.
  QuarvikPicture picture{};
  if (picture_of_(handle, &picture) != library::kSOk ||
      picture.bytes == nullptr) {
    return std::nullopt;
  }
  // The bytes are copied by their size, not up to a zero byte, since picture files contain zeros.
  // Kind 1 makes a cursor; any other value counts as a plain picture.
  return PictureFile{
      picture.key == nullptr ? std::string() : std::string(picture.key),
      picture.kind == 1,
      picture.width,
      picture.height,
      picture.bits_per_pixel,
      std::string(reinterpret_cast<const char*>(picture.bytes), picture.size)};
}

}  // namespace quarvik::client

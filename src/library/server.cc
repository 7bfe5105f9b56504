// SPDX-License-Identifier: MIT
#include "library/server.h"

#include <exception>

#include "library/class_factory.h"
#include "library/classes.h"
#include "library/com_object.h"
#include "library/entry_points.h"
#include "library/registration.h"
#include "platform/error.h"

namespace quarvik::library {

// Implements the COM server operations on top of the registration functions, the class table and
// the live object count, turning their outcomes into HRESULTs. Registering and unregistering each
// handle the classes first and go on to the type library only if that succeeded. Win32 statuses
// are converted, and a std::exception becomes a fixed failure code.
int32_t RegisterServer(hand_off::ActionContext& library,
                       std::string_view library_path) {
  try {
    int32_t status = RegisterClasses(*library.env, ClassTable(), library_path);
    if (status == 0) status = RegisterTypeLibrary(*library.env, library_path);
    return status == 0 ? kSOk : HresultFromWin32(status);
  } catch (const std::exception&) {
    return kSelfRegEClass;
  }
}

int32_t UnregisterServer(hand_off::ActionContext& library) {
  try {
    int32_t status = UnregisterClasses(*library.env, ClassTable());
    if (status == 0) status = UnregisterTypeLibrary(*library.env);
    return status == 0 ? kSOk : HresultFromWin32(status);
  } catch (const std::exception&) {
    return kSelfRegEClass;
  }
}

int32_t GetClassObject(hand_off::ActionContext& library, const char* clsid,
                       const char* iid, void** object) {
  if (object == nullptr) return kEPointer;
  *object = nullptr;
  if (clsid == nullptr || iid == nullptr) return kEPointer;
  const ClassInfo* info = FindClassByClsid(clsid);
  if (info == nullptr) return kClassENotAvailable;
  try {
    // The local reference ends with the try block.
    host::ComPtr<ClassFactory> factory =
        MakeComObject<ClassFactory>(*info, library);
    *object = factory->QueryInterface(iid);
  } catch (const std::exception&) {
    return kEFail;
  }
  return *object != nullptr ? kSOk : kENoInterface;
}

// Depends on objects reporting their creation and destruction through CountObject; a single live
// one yields kSFalse and keeps the library loaded.
int32_t CanUnloadNow() { return LiveObjectCount() == 0 ? kSOk : kSFalse; }

}  // namespace quarvik::library

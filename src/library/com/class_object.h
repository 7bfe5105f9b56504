// SPDX-License-Identifier: MIT
// The class object of one public class: IClassFactory making new objects of
// that class as COM objects of this server.
#ifndef QUARVIK_LIBRARY_COM_CLASS_OBJECT_H_
#define QUARVIK_LIBRARY_COM_CLASS_OBJECT_H_

#include "platform/win32/windows_lean.h"
//
#include <unknwn.h>

#include "library/library.h"

namespace quarvik::library::com {

// The class object of `info` as interface `iid` in *result.
HRESULT GetClassObjectOf(const ClassInfo& info, REFIID iid, void** result);

}  // namespace quarvik::library::com

#endif  // QUARVIK_LIBRARY_COM_CLASS_OBJECT_H_

// SPDX-License-Identifier: MIT
// The facets of a server object: each implements one dual interface of the
// type library by calling the library object's interface of the same name,
// texts as BSTRs, truth values as VARIANT_BOOL, failures as HRESULTs with
// an error object. IUnknown goes to the server object; IDispatch of a facet
// is its own interface's, through the type library.
#ifndef QUARVIK_LIBRARY_COM_FACETS_H_
#define QUARVIK_LIBRARY_COM_FACETS_H_

#include "platform/win32/windows_lean.h"
//
#include <oaidl.h>

#include <memory>
#include <vector>

#include "library/com/server_object.h"

namespace quarvik::library::com {

// The facets the library's object offers, its own interface first.
std::vector<ServerObject::Facet> MakeFacets(ServerObject& owner,
                                            host::IUnknown& object);

}  // namespace quarvik::library::com

#endif  // QUARVIK_LIBRARY_COM_FACETS_H_

// SPDX-License-Identifier: MIT
// The identifiers of the component library, chosen once and kept in this
// one place: stores and hosts keep them, the self-registration writes them
// and the Windows build's interface definitions give the same values. Never
// change one; a new class or interface gets new ones.
//
//   type library   kTypeLibId, named kLibraryName, version 1.0, locale 1033
//   classes        kClsid... with their programmatic identifiers kProgId...
//   interfaces     each class's own automation interface, "_" and the class
//                  name (kIid..., listed in kOwnInterfaces), described by
//                  the type library and marshalled by the automation
//                  marshaller kAutomationProxyStub
#ifndef QUARVIK_LIBRARY_IDENTIFIERS_H_
#define QUARVIK_LIBRARY_IDENTIFIERS_H_

#include <cstdint>
#include <string_view>

namespace quarvik::library {

inline constexpr std::string_view kLibraryName = "Quarvik2005ArcGIS";

// The seven public classes: class identifiers ...
inline constexpr std::string_view kClsidMorvaneExt =
    "{1E378C7F-A5F9-4B0F-A8C4-9ACF6CF667FC}";
inline constexpr std::string_view kClsidExtToolBar =
    "{2B455617-43F7-4F75-8D52-1F9FA2747955}";
inline constexpr std::string_view kClsidExtMenuBar =
    "{2ED869F3-F9BD-4AA0-A5D6-08A8AE8CEEE1}";
inline constexpr std::string_view kClsidExtSelectByLine =
    "{09953918-5377-4CEB-BE0E-A35E118B85BA}";
inline constexpr std::string_view kClsidExtInsertSelection =
    "{AD1741D5-CD9B-4190-9A86-8859AA318446}";
inline constexpr std::string_view kClsidExtMorvaneHotlink =
    "{E03B3341-928E-402C-85E4-AD6CD922751C}";
inline constexpr std::string_view kClsidEnumFeatureClass =
    "{E8DC3882-C08D-44B3-B7C0-10224CBFB33F}";

// ... and programmatic identifiers: the library name, a point, the class
// name.
inline constexpr std::string_view kProgIdMorvaneExt =
    "Quarvik2005ArcGIS.clsMorvaneExt";
inline constexpr std::string_view kProgIdExtToolBar =
    "Quarvik2005ArcGIS.clsExtToolBar";
inline constexpr std::string_view kProgIdExtMenuBar =
    "Quarvik2005ArcGIS.clsExtMenuBar";
inline constexpr std::string_view kProgIdExtSelectByLine =
    "Quarvik2005ArcGIS.clsExtSelectByLine";
inline constexpr std::string_view kProgIdExtInsertSelection =
    "Quarvik2005ArcGIS.clsExtInsertSelection";
inline constexpr std::string_view kProgIdExtMorvaneHotlink =
    "Quarvik2005ArcGIS.clsExtMorvaneHotlink";
inline constexpr std::string_view kProgIdEnumFeatureClass =
    "Quarvik2005ArcGIS.clsEnumFeatureClass";

// The type library.
inline constexpr std::string_view kTypeLibId =
    "{E7FFB2B4-1B6C-4E32-A439-D7B60D1D0FC6}";
inline constexpr uint16_t kTypeLibMajorVersion = 1;
inline constexpr uint16_t kTypeLibMinorVersion = 0;
// The version as the registry spells it: "major.minor" in hexadecimal.
inline constexpr std::string_view kTypeLibVersion = "1.0";
inline constexpr uint32_t kTypeLibLocale = 1033;  // English (United States)
// The locale as the registry spells it: hexadecimal.
inline constexpr std::string_view kTypeLibLocaleKey = "409";
// The library flags (none of restricted, control, hidden).
inline constexpr std::string_view kTypeLibFlags = "0";

// The own interfaces of the seven classes.
inline constexpr std::string_view kIidClsMorvaneExt =
    "{F95BF741-22A9-4250-9455-4F90537AC4DE}";
inline constexpr std::string_view kIidClsExtToolBar =
    "{75C56378-B2FE-473E-B7B2-55357C399972}";
inline constexpr std::string_view kIidClsExtMenuBar =
    "{52EB8B9C-A201-4C98-80B2-AF69B8E8517F}";
inline constexpr std::string_view kIidClsExtSelectByLine =
    "{6B90C867-5A74-463C-A0B7-CF8D03193D5F}";
inline constexpr std::string_view kIidClsExtInsertSelection =
    "{BEB341CF-B8A7-4E1C-86FB-A13090EDE7D6}";
inline constexpr std::string_view kIidClsEnumFeatureClass =
    "{9796439F-3E2E-4C3D-8E0D-07CD665DCDBE}";
inline constexpr std::string_view kIidClsExtMorvaneHotlink =
    "{B019E2E9-8079-4CF1-8421-A0504C0ABB9D}";

struct OwnInterface {
  std::string_view name;  // "_clsMorvaneExt"
  std::string_view iid;
};

// Every own interface, in the order of the classes' registration.
inline constexpr OwnInterface kOwnInterfaces[] = {
    {"_clsMorvaneExt", kIidClsMorvaneExt},
    {"_clsExtToolBar", kIidClsExtToolBar},
    {"_clsExtMenuBar", kIidClsExtMenuBar},
    {"_clsExtSelectByLine", kIidClsExtSelectByLine},
    {"_clsExtInsertSelection", kIidClsExtInsertSelection},
    {"_clsEnumFeatureClass", kIidClsEnumFeatureClass},
    {"_clsExtMorvaneHotlink", kIidClsExtMorvaneHotlink},
};

// The platform's automation marshaller, the proxy and stub of every
// interface a type library describes as automation-compatible.
inline constexpr std::string_view kAutomationProxyStub =
    "{00020424-0000-0000-C000-000000000046}";

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_IDENTIFIERS_H_

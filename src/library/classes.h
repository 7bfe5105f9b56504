// The public classes of the library: their class identifiers, how each is
// created, and the table the entry points and self-registration walk.
//
// A class joins the library by one declaration below and one line in
// class_table.cc. The class identifiers are fixed: hosts and stores keep them.
#ifndef QUARVIK_LIBRARY_CLASSES_H_
#define QUARVIK_LIBRARY_CLASSES_H_

#include <span>
#include <string_view>

#include "host/component.h"
#include "library/library.h"

namespace quarvik::library {

inline constexpr std::string_view kLibraryName = "Quarvik2005ArcGIS";

// Class identifiers of the seven public classes.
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

// Programmatic identifiers: the library name, a point, the class name.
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

// Creators, one per class (each returns a new object with one reference).
host::ComPtr<host::IUnknown> CreateMorvaneExt(hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtToolBar(hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtMenuBar(hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtInsertSelection(
    hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtSelectByLine(
    hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateEnumFeatureClass(
    hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtMorvaneHotlink(
    hand_off::ActionContext& library);

// Every class the library offers, in registration order.
std::span<const ClassInfo> ClassTable();

// The class of that programmatic identifier or class identifier (letter case
// ignored, as the store matches names), or nullptr.
const ClassInfo* FindClassByProgId(std::string_view prog_id);
const ClassInfo* FindClassByClsid(std::string_view clsid);

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLASSES_H_

// SPDX-License-Identifier: MIT
// The three actions on one scene, and the documents they hand off: the
// cases the hosts that run the actions on the host double's objects share
// (the host double itself, on each platform, and the COM test host, which
// gives the same objects to the library through COM only). Borings a1 at
// (100 700) and b2 at (600 200) with their parameter file; a press that
// lands on a1; a line graphic along a1; both borings selected. The
// documents are built from the action suites' case tables (tests/cases).
#ifndef QUARVIK_TESTS_HOST_DOUBLE_ACTION_CASES_H_
#define QUARVIK_TESTS_HOST_DOUBLE_ACTION_CASES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cases/scene_cases.h"
#include "host_double.h"

namespace quarvik::testing {

// A scene of `layers` whose data folder is `data_folder`: a window of
// 1000 x 800 pixels showing (0 0, 1000 800).
contract::Scene ActionScene(std::string data_folder,
                            std::vector<contract::SceneLayer> layers);

// The Borings layer of the scene; `selected` holds object ids (1: a1,
// 2: b2).
contract::SceneLayer ActionBorings(std::vector<int64_t> selected = {});
// Borings.lqp, which must be in the data folder.
inline constexpr char kActionBoringsParameters[] =
    "SQLDetail=\"BOREHOLENO='&boreholeno'\"\r\n"
    "DB=\"jupiter\"\r\nFormPage=\"198\"\r\n"
    "FormRelation=\"1301\"\r\n";

// Borings whose record fields hold values of every kind a host held in
// memory hands out as a number, a truth value or nothing (16-, 32- and
// 64-bit whole numbers, a double, a Boolean, Empty), both selected. (A host
// on files keeps one type a column and no Empty: this case is the host
// double's and the COM host's.)
contract::SceneLayer TypedValueBorings();

// The hotlink press (left button), in pixels: moved 15 right and down it is
// map point (100 700).
inline constexpr int kHotlinkPressX = 85;
inline constexpr int kHotlinkPressY = 85;
// The section dialog's values (the company with Danish letters, UTF-8) and
// its line graphic.
struct SectionValues {
  const char* company;
  const char* job;
  const char* section;
  const char* distance;
};
inline constexpr SectionValues kSectionValues = {
    "N\xC3\xB8rre Geoteknik \xC3\x86\xC3\x85", "J-2005-17", "A1", "10"};
std::vector<contract::XY> SectionLine();
// The selection number typed in the selection dialog.
inline constexpr char kSelectionNumber[] = "17";

// The documents, byte for byte (ISO-8859-1), and the activator's word.
std::string HotlinkCaseDocument();
std::string SectionCaseDocument();
std::string SelectionCaseDocument();
// The save of TypedValueBorings as selection kSelectionNumber.
std::string TypedSelectionCaseDocument();
inline constexpr char kHotlinkWord[] = "Kalvex";
inline constexpr char kSectionWord[] = "F6";
inline constexpr char kSelectionWord[] = "F7";

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_HOST_DOUBLE_ACTION_CASES_H_

// SPDX-License-Identifier: MIT
// The section dialog's values that cannot make a section, and the message
// each one shows. One table for every host the section builder runs on: each
// suite loads its own map, types a row's values and presses Ok.
#ifndef QUARVIK_TESTS_CASES_SECTION_DIALOG_CASES_H_
#define QUARVIK_TESTS_CASES_SECTION_DIALOG_CASES_H_

#include <array>

namespace quarvik::cases {

// The dialog's boxes as typed before Ok; the defaults make a valid section.
struct SectionDialogCase {
  const char* label;
  const char* message;
  const char* company = "ArcGIS";
  const char* job = "ArcGIS";
  const char* section = "ArcGIS";
  const char* distance = "100";
  bool choose_layer = true;
};

inline constexpr std::array kSectionDialogCases = {
    SectionDialogCase{.label = "DistanceEmpty",
                      .message = "Please enter a distance",
                      .distance = ""},
    SectionDialogCase{.label = "DistanceNotNumeric",
                      .message = "Distance must be a number",
                      .distance = "12m"},
    SectionDialogCase{.label = "CompanyEmpty",
                      .message = "Please enter Company, Job, Section.",
                      .company = ""},
    SectionDialogCase{.label = "JobEmpty",
                      .message = "Please enter Company, Job, Section.",
                      .job = ""},
    SectionDialogCase{.label = "SectionEmpty",
                      .message = "Please enter Company, Job, Section.",
                      .section = ""},
    SectionDialogCase{.label = "NoLayerChosen",
                      .message = "Please select a layer.",
                      .choose_layer = false},
};

}  // namespace quarvik::cases

#endif  // QUARVIK_TESTS_CASES_SECTION_DIALOG_CASES_H_

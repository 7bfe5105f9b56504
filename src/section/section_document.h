// SPDX-License-Identifier: MIT
// The section document: the lines the section builder hands to Morvane
// between the envelope lines, for one section and the course of its line.
#ifndef QUARVIK_SECTION_SECTION_DOCUMENT_H_
#define QUARVIK_SECTION_SECTION_DOCUMENT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "hand_off/command_document.h"
#include "host/host.h"
#include "platform/value.h"

namespace quarvik::section {

// The section's keys as typed and the distance as a whole number.
struct SectionKeys {
  std::string company;
  std::string job;
  std::string section;
  int16_t distance = 0;
};

// "Delete from sec where scom=\"C\" and sjob=\"J\" and sect=\"S\"" with each
// value's double quotes doubled (not yet escaped for XML).
std::string SectionDeleteStatement(const SectionKeys& keys);
// "Delete from ali where project=\"J\" and align=\"S\"", likewise.
std::string AlignmentDeleteStatement(const SectionKeys& keys);
// "scom='C' and sjob='J' and sect='S'" with each value's apostrophes doubled
// (not yet escaped for XML).
std::string SectionCondition(const SectionKeys& keys);

// Writes the section's lines, from the DB element to the Form element, to
// `writer`. A line of exactly two vertices is written as a straight section
// (rcode 2), any other as an alignment with one record per vertex (rcode 4).
// Vertices are read from `line` as each line is built. They are counted
// with a 16-bit counter: a line of more than 32768 vertices raises error 6
// before its first vertex record, one of exactly 32768 after its last.
void WriteSectionLines(hand_off::DocumentWriter& writer,
                       const SectionKeys& keys, const host::IGeometry& line,
                       const platform::RegionalSettings& regional);

}  // namespace quarvik::section

#endif  // QUARVIK_SECTION_SECTION_DOCUMENT_H_

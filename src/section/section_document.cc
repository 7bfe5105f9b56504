// SPDX-License-Identifier: MIT
#include "section/section_document.h"

#include <cmath>

#include "host/int16_counter.h"

namespace quarvik::section {

namespace {

using hand_off::EmptyElement;
using hand_off::EscapeAttribute;
using hand_off::SqlLiteral;

// A coordinate as the document carries it: its absolute value.
std::string Coordinate(double value,
                       const platform::RegionalSettings& regional) {
  // The sign is dropped before formatting, so -125.5 and 125.5 give the same text.
  return hand_off::CoordinateText(std::fabs(value), regional);
}

}  // namespace

// Takes the raw keys, not the escaped copies used for attributes. Values are quoted with double
// quotes here, while SectionCondition uses single quotes for the same three columns.
std::string SectionDeleteStatement(const SectionKeys& keys) {
  return "Delete from sec where scom=" + SqlLiteral(keys.company, '"') +
         " and sjob=" + SqlLiteral(keys.job, '"') +
         " and sect=" + SqlLiteral(keys.section, '"');
}

// Alignments are keyed by job and section alone, the job standing in the project column; the
// company plays no part. This is the same pair the ali and aco elements carry.
std::string AlignmentDeleteStatement(const SectionKeys& keys) {
  return "Delete from ali where project=" + SqlLiteral(keys.job, '"') +
         " and align=" + SqlLiteral(keys.section, '"');
}

std::string SectionCondition(const SectionKeys& keys) {
  return "scom=" + SqlLiteral(keys.company, '\'') +
         " and sjob=" + SqlLiteral(keys.job, '\'') +
         " and sect=" + SqlLiteral(keys.section, '\'');
}

// Writes the section's lines in a fixed order: the database, the removal of the old section, its
// company and job, the section itself, and last the form to show. A line of two points is stored
// within the sec element; other lines are stored as an alignment that sec refers to.
void WriteSectionLines(hand_off::DocumentWriter& writer,
                       const SectionKeys& keys, const host::IGeometry& line,
                       const platform::RegionalSettings& regional) {
  // These escaped copies are for attributes only. The statements and the condition start from the
  // raw keys, since the condition is escaped as a whole at the end and would otherwise be escaped
  // twice.
  const std::string company = EscapeAttribute(keys.company);
  const std::string job = EscapeAttribute(keys.job);
  const std::string section = EscapeAttribute(keys.section);
  const std::string distance = hand_off::IntegerText(keys.distance);

  writer.WriteLine(EmptyElement("DB", {{"DB", "SectionDB"}}));
  // The delete must stay ahead of the sec element with the same keys; in the reverse order, a
  // reader working downwards would remove the new row.
  writer.WriteLine(hand_off::StatementElement(SectionDeleteStatement(keys)));
  writer.WriteLine(EmptyElement("com", {{"com", company}}));
  writer.WriteLine(EmptyElement("job", {{"com", company}, {"job", job}}));

  const int32_t vertex_count = line.PointCount();
  // Only a count of exactly 2 takes this branch, and rcode is "2" here against "4" in the other.
  if (vertex_count == 2) {
    auto first = host::Required(line.Point(0));
    auto second = host::Required(line.Point(1));
    const std::string x1 = Coordinate(first->X(), regional);
    const std::string y1 = Coordinate(first->Y(), regional);
    const std::string x2 = Coordinate(second->X(), regional);
    const std::string y2 = Coordinate(second->Y(), regional);
    writer.WriteLine(EmptyElement("sec", {{"scom", company},
                                          {"sjob", job},
                                          {"sect", section},
                                          {"dist", distance},
                                          {"x1", x1},
                                          {"y1", y1},
                                          {"x2", x2},
                                          {"y2", y2},
                                          {"rcode", "2"}}));
  } else {
    // No coordinates here: project and align repeat the job and section, which lead to the ali and
    // aco elements below.
    writer.WriteLine(EmptyElement("sec", {{"scom", company},
                                          {"sjob", job},
                                          {"sect", section},
                                          {"dist", distance},
                                          {"project", job},
                                          {"align", section},
                                          {"rcode", "4"}}));
    // The old alignment is deleted before its replacement is written, as with the section above.
    writer.WriteLine(
        hand_off::StatementElement(AlignmentDeleteStatement(keys)));
    writer.WriteLine(EmptyElement("pro", {{"project", job}}));
    writer.WriteLine(
        EmptyElement("ali", {{"project", job}, {"align", section}}));
    // The point's index doubles as its stat value, so a line of three points gets stat 0, 1 and 2,
    // in the line's own order.
    host::ForEachInt16(vertex_count, [&](int16_t index) {
      auto vertex = host::Required(line.Point(index));
      const std::string stat = hand_off::IntegerText(index);
      const std::string x = Coordinate(vertex->X(), regional);
      const std::string y = Coordinate(vertex->Y(), regional);
      writer.WriteLine(EmptyElement("aco", {{"project", job},
                                            {"align", section},
                                            {"stat", stat},
                                            {"x", x},
                                            {"y", y, " = "}}));
      return true;
    });
  }

  // Names the section just written by the same three columns as its delete statement. The finished
  // text is escaped once, quotes included, before it becomes an attribute.
  const std::string condition = EscapeAttribute(SectionCondition(keys));
  writer.WriteLine(EmptyElement("Form", {{"FormPage", "198"},
                                         {"FormRelation", "1317"},
                                         {"FormWhere", condition}}));
}

}  // namespace quarvik::section

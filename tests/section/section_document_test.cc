// SPDX-License-Identifier: MIT
#include "section/section_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hand_off/command_document.h"
#include "section_fixture.h"

namespace quarvik::section::testing {
namespace {

// A line as a plain vertex list; a host may hand out lines of fewer than two
// vertices, which the map host's own data never holds.
class VertexPoint : public host::IPoint {
 public:
  // Coordinates are kept as given, sign included, so a negative x reaches the code under test
  // unchanged.
  VertexPoint(double x, double y) : x_(x), y_(y) {}
  int32_t GeometryType() const override { return 1; }
  std::shared_ptr<host::IGeometry> Buffer(double) const override {
    return nullptr;
  }
  int32_t PointCount() const override { return 1; }
  std::shared_ptr<host::IPoint> Point(int32_t) const override {
    return std::make_shared<VertexPoint>(x_, y_);
  }
  double X() const override { return x_; }
  double Y() const override { return y_; }

 private:
  double x_, y_;
};

class VertexLine : public host::IGeometry {
 public:
  explicit VertexLine(std::vector<std::pair<double, double>> vertices)
      : vertices_(std::move(vertices)) {}
  int32_t GeometryType() const override { return host::kGeometryPolyline; }
  std::shared_ptr<host::IGeometry> Buffer(double) const override {
    return nullptr;
  }
  int32_t PointCount() const override {
    return static_cast<int32_t>(vertices_.size());
  }
  // at() checks the range: an index past the end throws std::out_of_range, and so does a negative
  // one, which the cast turns into a huge number. On a line without vertices even index 0 throws.
  std::shared_ptr<host::IPoint> Point(int32_t index) const override {
    const auto& [x, y] = vertices_.at(static_cast<size_t>(index));
    return std::make_shared<VertexPoint>(x, y);
  }

 private:
  std::vector<std::pair<double, double>> vertices_;
};

// Adds nothing to SectionTest; it only gives these tests a suite name of their own.
class SectionDocumentTest : public SectionTest {};

// Any vertex count but two is an alignment: an empty line has no vertex
// record, a single vertex one.
TEST_F(SectionDocumentTest, FewerThanTwoVerticesGiveAnAlignment) {
  // One input line with the vertex records it must produce; the other records are the same for
  // both cases.
  struct Case {
    const char* label;
    std::vector<std::pair<double, double>> vertices;
    std::vector<std::string> vertex_lines;
  };
  // The one-vertex case also fixes the number format: x = -7.25 must come out as "7.25", without
  // its sign, while y = 3 keeps its value. The blanks around the second equals sign are part of
  // the expected bytes.
  const Case kCases[] = {
      {"NoVertex", {}, {}},
      {"OneVertex",
       {{-7.25, 3}},
       {R"( <aco project="J" align="S" stat="0" x="7.25" y = "3"/>)"}},
  };
  // No project or alignment is set here; the job "J" and the section "S" are expected again as
  // project and align.
  SectionKeys keys;
  keys.company = "C";
  keys.job = "J";
  keys.section = "S";
  keys.distance = -3;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    {
      // The inner block ends the writer's life before the work file is read below.
      hand_off::DocumentWriter writer(env_, context_.location);
      WriteSectionLines(writer, keys, VertexLine(c.vertices), env_.Regional());
      writer.Finish();
    }
    std::string expected =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n";
    std::vector<std::string> lines = {
        R"( <DB DB="SectionDB"/>)",
        R"( <SQL>Delete from sec where scom="C" and sjob="J" and sect="S"</SQL>)",
        R"( <com com="C"/>)",
        R"( <job com="C" job="J"/>)",
        R"( <sec scom="C" sjob="J" sect="S" dist="-3" project="J" align="S" rcode="4"/>)",
        R"( <SQL>Delete from ali where project="J" and align="S"</SQL>)",
        R"( <pro project="J"/>)",
        R"( <ali project="J" align="S"/>)",
    };
    // Vertex records belong between the ali record and the closing Form record; for the empty line
    // nothing is inserted.
    lines.insert(lines.end(), c.vertex_lines.begin(), c.vertex_lines.end());
    lines.push_back(
        R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='C' and sjob='J' and sect='S'"/>)");
    for (const std::string& line : lines) expected += line + "\r\n";
    expected += "</Kalvex>\r\n";
    // Comparing the whole file pins the order, spacing and line ends, not just the content.
    EXPECT_EQ(WorkFileBytes(), expected);
    EXPECT_TRUE(ParsesAsKalvex(WorkFileBytes(), nullptr));
  }
}

}  // namespace
}  // namespace quarvik::section::testing

// SPDX-License-Identifier: MIT
#include "map_host/graphic_reader.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "map_host/gdal_support.h"
#include "map_host/geometry.h"
#include "platform/text.h"

namespace quarvik::map_host {
namespace {

// The geometry of the WKT `text` (at `path`); a failure when it is not
// one, or text follows it.
std::unique_ptr<OGRGeometry> ParseGeometryText(const DocumentJson& json,
                                               const std::string& text,
                                               const std::string& path) {
  OGRGeometry* parsed = nullptr;
  // `createFromWkt` moves `cursor` past the text it consumed, so what follows the geometry can be
  // looked at afterwards.
  const char* cursor = text.c_str();
  {
    QuietGdalErrors quiet;
    OGRGeometryFactory::createFromWkt(&cursor, nullptr, &parsed);
  }
  // Ownership is taken before the checks, so a geometry followed by stray text is freed when the
  // failure is raised.
  std::unique_ptr<OGRGeometry> geometry(parsed);
  // "POINT (1 2) x" leaves " x" here and fails, while trailing blanks pass. The cast is needed
  // because `isspace` is undefined for negative `char` values, which bytes of non-ASCII text can
  // be.
  const bool rest_blank = std::all_of(
      cursor, text.c_str() + text.size(),
      [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  if (!geometry || !rest_blank) {
    json.Fail(path, "unknown geometry text " + platform::QuotedInput(text));
  }
  return geometry;
}

// What a graphic's members say besides its geometry.
struct GraphicMembers {
  std::string kind;
  std::string symbol;
  bool selected = false;
  std::string kind_path;  // "$.maps[0].graphics[1].kind"
};

// A line (kind 3), or a line segment of two points (kind 13).
std::shared_ptr<GraphicElement> LineElement(
    const DocumentJson& json, std::unique_ptr<OGRGeometry> geometry,
    const GraphicMembers& members) {
  if (members.kind == "segment") {
    // The type is tested first because `toLineString` is valid only on a line string; a
    // MULTILINESTRING therefore fails here even if its one part has two points. Flattening lets a
    // LINESTRING Z through.
    if (wkbFlatten(geometry->getGeometryType()) != wkbLineString ||
        geometry->toLineString()->getNumPoints() != 2) {
      json.Fail(members.kind_path,
                "\"segment\" needs a LINESTRING of two points");
    }
    // Both kinds of line are `kLine` elements; only the `true` given to the geometry tells a
    // segment from a line.
    return std::make_shared<GraphicElement>(
        ElementKind::kLine, MakeHostGeometry(std::move(geometry), true),
        members.selected);
  }
  // An empty kind stands for a plain line, so a document may leave "kind" out.
  if (!members.kind.empty() && members.kind != "line") {
    json.Fail(members.kind_path,
              "expected \"line\" or \"segment\" for a line geometry");
  }
  return std::make_shared<GraphicElement>(ElementKind::kLine,
                                          MakeHostGeometry(std::move(geometry)),
                                          members.selected);
}

// A polygon or a rectangle, hollow when its symbol says so.
std::shared_ptr<GraphicElement> PolygonElement(
    const DocumentJson& json, std::unique_ptr<OGRGeometry> geometry,
    const GraphicMembers& members) {
  if (!members.kind.empty() && members.kind != "polygon" &&
      members.kind != "rectangle") {
    json.Fail(members.kind_path,
              "expected \"polygon\" or \"rectangle\" for a polygon geometry");
  }
  // The concrete type is kept in `element` because `SetSymbol` belongs to `FillShapeElement`, not
  // to the `GraphicElement` that is returned.
  auto element = std::make_shared<FillShapeElement>(
      members.kind == "rectangle" ? ElementKind::kRectangle
                                  : ElementKind::kPolygon,
      MakeHostGeometry(std::move(geometry)), members.selected);
  // Without "hollow" the element's symbol stays empty, so readers of `symbol()` must expect a null
  // pointer.
  if (members.symbol == "hollow") {
    auto fill = std::make_shared<SimpleFillSymbol>();
    fill->SetStyle(1);
    element->SetSymbol(std::move(fill));
  }
  return element;
}

// A marker or a text element.
std::shared_ptr<GraphicElement> PointElement(
    const DocumentJson& json, std::unique_ptr<OGRGeometry> geometry,
    const GraphicMembers& members) {
  // As with lines and polygons, an empty kind takes the default, here a marker; "text" has to be
  // asked for.
  if (!members.kind.empty() && members.kind != "marker" &&
      members.kind != "text") {
    json.Fail(members.kind_path,
              "expected \"marker\" or \"text\" for a point geometry");
  }
  return std::make_shared<GraphicElement>(
      members.kind == "text" ? ElementKind::kText : ElementKind::kMarker,
      MakeHostGeometry(std::move(geometry)), members.selected);
}

}  // namespace

// The members are read before the WKT is parsed, so a bad member is reported ahead of a bad
// geometry. The geometry's type then picks the builder, and the builder checks that the stated
// kind suits it: "rectangle" on a LINESTRING fails in `LineElement`.
std::shared_ptr<GraphicElement> ReadGraphic(const DocumentJson& json,
                                            const Json& value,
                                            const std::string& path) {
  if (!value.is_object()) json.Fail(path, "expected an object");
  json.CheckKeys(value, path,
                 {"geometry", "selected", "kind", "text", "symbol"});
  const auto text = json.String(value, "geometry", path + ".geometry");
  // `Fail` has to raise, since `text` is dereferenced below.
  if (!text) json.Fail(path + ".geometry", "missing");
  GraphicMembers members;
  members.selected = json.Bool(value, "selected", path + ".selected", false);
  members.kind = json.String(value, "kind", path + ".kind").value_or("");
  members.kind_path = path + ".kind";
  // The value is dropped: a text element carries only its geometry and selection.
  json.String(value, "text", path + ".text");
  members.symbol = json.String(value, "symbol", path + ".symbol").value_or("");

  std::unique_ptr<OGRGeometry> geometry =
      ParseGeometryText(json, *text, path + ".geometry");
  // Flattening removes the Z and M variants, so POINT Z is handled as POINT and each case needs
  // one label.
  const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
  switch (type) {
    case wkbLineString:
    case wkbMultiLineString:
      return LineElement(json, std::move(geometry), members);
    case wkbPolygon:
    case wkbMultiPolygon:
      return PolygonElement(json, std::move(geometry), members);
    case wkbPoint:
      return PointElement(json, std::move(geometry), members);
    // A MULTIPOINT or GEOMETRYCOLLECTION ends here, although the host geometry has a kind code for
    // multipoints.
    default:
      json.Fail(path + ".geometry",
                std::string("a ") + OGRToOGCGeomType(type) +
                    " cannot be a graphic; expected a POINT, LINESTRING, "
                    "MULTILINESTRING, POLYGON or MULTIPOLYGON");
  }
}

}  // namespace quarvik::map_host

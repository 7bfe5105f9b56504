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
  const char* cursor = text.c_str();
  {
    QuietGdalErrors quiet;
    OGRGeometryFactory::createFromWkt(&cursor, nullptr, &parsed);
  }
  std::unique_ptr<OGRGeometry> geometry(parsed);
  const bool rest_blank = std::all_of(
      cursor, text.c_str() + text.size(),
      [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  if (!geometry || !rest_blank) {
    json.Fail(path, "unknown geometry text " + platform::QuotedInput(text));
  }
  return geometry;
}

}  // namespace

std::shared_ptr<GraphicElement> ReadGraphic(const DocumentJson& json,
                                            const Json& value,
                                            const std::string& path) {
  if (!value.is_object()) json.Fail(path, "expected an object");
  json.CheckKeys(value, path,
                 {"geometry", "selected", "kind", "text", "symbol"});
  const auto text = json.String(value, "geometry", path + ".geometry");
  if (!text) json.Fail(path + ".geometry", "missing");
  const bool selected = json.Bool(value, "selected", path + ".selected", false);
  const std::string kind =
      json.String(value, "kind", path + ".kind").value_or("");
  json.String(value, "text", path + ".text");
  const std::string symbol =
      json.String(value, "symbol", path + ".symbol").value_or("");

  std::unique_ptr<OGRGeometry> geometry =
      ParseGeometryText(json, *text, path + ".geometry");
  const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
  switch (type) {
    case wkbLineString:
    case wkbMultiLineString: {
      if (kind == "segment") {
        if (type != wkbLineString ||
            geometry->toLineString()->getNumPoints() != 2) {
          json.Fail(path + ".kind",
                    "\"segment\" needs a LINESTRING of two points");
        }
        return std::make_shared<GraphicElement>(
            ElementKind::kLine, MakeHostGeometry(std::move(geometry), true),
            selected);
      }
      if (!kind.empty() && kind != "line") {
        json.Fail(path + ".kind",
                  "expected \"line\" or \"segment\" for a line geometry");
      }
      return std::make_shared<GraphicElement>(
          ElementKind::kLine, MakeHostGeometry(std::move(geometry)), selected);
    }
    case wkbPolygon:
    case wkbMultiPolygon: {
      if (!kind.empty() && kind != "polygon" && kind != "rectangle") {
        json.Fail(
            path + ".kind",
            "expected \"polygon\" or \"rectangle\" for a polygon geometry");
      }
      auto element = std::make_shared<FillShapeElement>(
          kind == "rectangle" ? ElementKind::kRectangle : ElementKind::kPolygon,
          MakeHostGeometry(std::move(geometry)), selected);
      if (symbol == "hollow") {
        auto fill = std::make_shared<SimpleFillSymbol>();
        fill->SetStyle(1);
        element->SetSymbol(std::move(fill));
      }
      return element;
    }
    case wkbPoint: {
      if (!kind.empty() && kind != "marker" && kind != "text") {
        json.Fail(path + ".kind",
                  "expected \"marker\" or \"text\" for a point geometry");
      }
      return std::make_shared<GraphicElement>(
          kind == "text" ? ElementKind::kText : ElementKind::kMarker,
          MakeHostGeometry(std::move(geometry)), selected);
    }
    default:
      json.Fail(path + ".geometry",
                std::string("a ") + OGRToOGCGeomType(type) +
                    " cannot be a graphic; expected a POINT, LINESTRING, "
                    "MULTILINESTRING, POLYGON or MULTIPOLYGON");
  }
}

}  // namespace quarvik::map_host

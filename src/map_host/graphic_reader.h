// SPDX-License-Identifier: MIT
// The graphic elements of a map document: a geometry as WKT and the kind of
// element it makes (line, segment, polygon, rectangle, marker, text).
#ifndef QUARVIK_MAP_HOST_GRAPHIC_READER_H_
#define QUARVIK_MAP_HOST_GRAPHIC_READER_H_

#include <memory>
#include <string>

#include "map_host/document_json.h"
#include "map_host/graphics.h"

namespace quarvik::map_host {

// The graphic element `value` (at `path`) describes; raises
// MapDocumentError through `json` when it is not one.
std::shared_ptr<GraphicElement> ReadGraphic(const DocumentJson& json,
                                            const Json& value,
                                            const std::string& path);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_GRAPHIC_READER_H_

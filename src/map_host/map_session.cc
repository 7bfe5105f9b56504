// SPDX-License-Identifier: MIT
#include "map_host/map_session.h"

#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "map_host/application.h"
#include "map_host/coordinate_system.h"
#include "map_host/document_parse.h"
#include "map_host/document_reader.h"
#include "map_host/gdal_guards.h"
#include "map_host/gdal_support.h"
#include "map_host/geometry.h"
#include "map_host/graphics.h"
#include "map_host/layer_opening.h"
#include "map_host/layers.h"
#include "map_host/map.h"
#include "platform/text.h"

namespace quarvik::map_host {
namespace {

namespace fs = std::filesystem;

// A map document names its data; even a selection of millions of features
// stays far below this.
constexpr uintmax_t kMaxDocumentBytes = uintmax_t{256} << 20;

std::string WktOf(const host::IGeometry& geometry) {
  OGRWktOptions options;
  options.variant = wkbVariantIso;
  options.format = OGRWktFormat::G;
  options.precision = 17;  // enough for every double to come back the same
  options.round = false;
  return OgrGeometryOf(geometry)->exportToWkt(options);
}

// The text serves both as the "kind" written into a saved document and as the kind shown by
// Describe, so changing a word here changes the saved form.
std::string KindText(const GraphicElement& element) {
  switch (element.kind()) {
    case ElementKind::kLine:
      // One element kind covers two geometries: an element holding a host line geometry is a
      // "segment", one holding anything else is a "line".
      return element.Geometry()->GeometryType() == host::kGeometryLine
                 ? "segment"
                 : "line";
    case ElementKind::kPolygon:
      return "polygon";
    case ElementKind::kRectangle:
      return "rectangle";
    case ElementKind::kMarker:
      return "marker";
    case ElementKind::kText:
      return "text";
  }
  return "polygon";
}

// Builds the object that DocumentText appends to a map's "graphics" array. Optional members are
// written only when they differ from the plain case: "symbol" for a fill of style 1, "selected"
// when it is true.
Json GraphicJson(const GraphicElement& element) {
  Json graphic = Json::object();
  graphic["geometry"] = WktOf(*element.Geometry());
  graphic["kind"] = KindText(element);
  // The cast gives null for an element that is not a fill shape, which then gets no "symbol"
  // member.
  if (const auto* fill = dynamic_cast<const FillShapeElement*>(&element)) {
    if (fill->symbol() && fill->symbol()->Style() == 1) {
      graphic["symbol"] = "hollow";
    }
  }
  if (element.selected()) graphic["selected"] = true;
  return graphic;
}

// Ties a loaded document to the application object built on it. Queries go to the document's focus
// map or walk all its maps, layers are opened as a call needs them, and the document's log
// collects the data layers and warnings on the way. Saving patches a copy of the JSON that was
// read, so members the session does not handle are written back as they stood.
class Session : public MapSession {
 public:
  // The application is built from the member loaded_, not from the parameter, which has been moved
  // from by then. This relies on loaded_ being declared before application_, since members are
  // initialised in declaration order.
  Session(std::unique_ptr<NetworkPolicy> network, LoadedDocument loaded)
      : network_(std::move(network)),
        loaded_(std::move(loaded)),
        application_(std::make_shared<map_host::Application>(
            loaded_.document, loaded_.display)) {}

  // Callers may hold the application through its shared pointer after the session is gone, so the
  // extension references are dropped here explicitly and not left to the application's own
  // destruction.
  ~Session() override { application_->ReleaseExtensions(); }

  std::shared_ptr<host::IApplication> Application() override {
    return application_;
  }

  void AddExtension(std::string_view prog_id,
                    host::ComPtr<host::IUnknown> extension) override {
    application_->AddExtension(prog_id, std::move(extension));
  }

  void ReleaseExtensions() override { application_->ReleaseExtensions(); }

  int RedrawCount() const override { return loaded_.display->redraw_count; }

  void SetSelectionProgress(int64_t min_features,
                            std::function<void(double)> progress) override {
    // Layers opened later take it from the log.
    loaded_.log->progress_min_features = min_features;
    // Kept in the log as well as handed to the sources below, because a layer without a source yet
    // has nothing to set it on. The callback is copied for each of them, so it must stay callable
    // as long as the session's layers may be read.
    loaded_.log->progress = progress;
    for (const auto& data : loaded_.log->data_layers) {
      if (data.layer->source()) {
        data.layer->source()->SetSelectionProgress(min_features, progress);
      }
    }
  }

  // Opens every layer: a layer's warnings are known once its data is.
  const std::vector<std::string>& Warnings() const override {
    // Runs before the count is taken on the next line, because opening the layers can add to the
    // log. Taken earlier, the count would make TakeNewWarnings repeat those lines. The returned
    // reference is to a member that the next call overwrites.
    warnings_ = DocumentWarnings(loaded_);
    reported_ = loaded_.log->warnings.size();
    return warnings_;
  }

  std::vector<std::string> LoadWarnings() override {
    // Same order as in Warnings: gather first, then mark the log as handed out up to its present
    // end.
    std::vector<std::string> warnings = DocumentLoadWarnings(loaded_);
    reported_ = loaded_.log->warnings.size();
    return warnings;
  }

  std::vector<std::string> TakeNewWarnings() override {
    // Comes before the log is read, so that whatever it adds is part of this batch.
    SettleWarnings(*loaded_.log);
    std::vector<std::string> added;
    auto& all = loaded_.log->warnings;
    // reported_ is an index into the log: with 3 handed out and 5 in the log, entries 3 and 4 are
    // returned and reported_ becomes 5. This holds only while the log grows at its end; removing
    // or reordering entries would skip or repeat some.
    for (size_t i = reported_; i < all.size(); ++i) {
      added.push_back(all[i].second);
    }
    reported_ = all.size();
    return added;
  }

  // Looks at the first selected line element from the bottom, and that one decides: if its
  // geometry is empty the answer is nullopt, even when another selected line follows.
  std::optional<std::string> SectionDistanceWarning() const override {
    const auto focus =
        std::dynamic_pointer_cast<HostMap>(loaded_.document->FocusMap());
    if (!focus) return std::nullopt;
    const SpatialRef& srs = focus->system()->Get();
    // Without a coordinate system there is nothing to judge distances by, so no warning is given.
    if (!srs) return std::nullopt;
    for (const auto& element : focus->graphics()) {
      if (!element->selected() || element->kind() != ElementKind::kLine) {
        continue;
      }
      const OGRGeometry* line = OgrGeometryOf(*element->Geometry());
      if (line == nullptr || line->IsEmpty()) return std::nullopt;
      OGREnvelope box;
      line->getEnvelope(&box);
      // The centre is that of the bounding box, not a point on the line: x from 10 to 30 and y
      // from 0 to 8 give (20, 4).
      return DistanceWarningAt(*srs, (box.MinX + box.MaxX) / 2,
                               (box.MinY + box.MaxY) / 2);
    }
    return std::nullopt;
  }

  // Opens the layers as it goes, so it can take long on a large document and can leave new
  // warnings for TakeNewWarnings.
  std::vector<MapDescription> Describe() const override {
    std::vector<MapDescription> maps;
    const auto& host_maps = loaded_.document->maps();
    const auto focus = loaded_.document->FocusMap();
    for (size_t i = 0; i < host_maps.size(); ++i) {
      MapDescription map;
      map.name = host_maps[i]->Name();
      // Both sides are compared as IMap pointers, which makes this a test for the same object; two
      // maps of the same name are told apart.
      map.focus = std::static_pointer_cast<host::IMap>(host_maps[i]) == focus;
      map.srs = SystemTitle(host_maps[i]->system()->Get().get());
      map.srs_given = host_maps[i]->system()->given();
      // The index is the map's place in the document's "maps" array, so the path built from it can
      // be looked up again by FindMember.
      const std::string path = "$.maps[" + std::to_string(i) + "].layers";
      for (size_t j = 0; j < host_maps[i]->layers().size(); ++j) {
        map.layers.push_back(
            DescribeLayer(Opened(host_maps[i]->layers()[j]),
                          path + "[" + std::to_string(j) + "]"));
      }
      for (const auto& element : host_maps[i]->graphics()) {
        map.graphics.push_back({KindText(*element), WktOf(*element->Geometry()),
                                element->selected()});
      }
      maps.push_back(std::move(map));
    }
    return maps;
  }

  std::optional<std::pair<int32_t, int32_t>> NearestPixel(
      double x, double y) const override {
    const auto transformation =
        std::dynamic_pointer_cast<map_host::DisplayTransformation>(
            application_->DisplayTransformation());
    double px = 0;
    double py = 0;
    // ToDevice gives an unrounded position; rounding and the range check are left to
    // NearestWholePixel, so a point far outside the view gives nullopt instead of an overflowing
    // integer.
    transformation->ToDevice(x, y, &px, &py);
    return NearestWholePixel(px, py);
  }

  // The name is settled first and the checks follow: if the first layer of that name is a group or
  // a table, this throws and does not look on for a feature layer of the same name further down.
  // The checks go from layer to feature to geometry, so the message names the first thing missing.
  std::pair<double, double> FeaturePoint(std::string_view name,
                                         int64_t fid) const override {
    const auto focus =
        std::dynamic_pointer_cast<HostMap>(loaded_.document->FocusMap());
    // Only the layer named is opened.
    const auto candidate = FirstLayerNamed(focus->layers(), name);
    if (!candidate) {
      throw std::invalid_argument("the focus map has no layer '" +
                                  std::string(name) + "'");
    }
    const auto layer = std::dynamic_pointer_cast<FeatureLayer>(candidate);
    if (!layer) {
      throw std::invalid_argument("layer '" + std::string(name) +
                                  "' is not a feature layer");
    }
    if (!layer->Valid()) {
      throw std::invalid_argument("layer '" + std::string(name) +
                                  "' is not valid: its data cannot be opened");
    }
    // Read on a plain copy of the layer: whatever other readers filter or
    // leave out, this is the whole feature.
    const OGRFeatureUniquePtr feature = layer->source()->Feature(fid);
    // The geometry belongs to the feature, so the feature must stay alive until PointOf has copied
    // the coordinates out.
    const OGRGeometry* geometry = feature ? feature->GetGeometryRef() : nullptr;
    if (!feature) {
      throw std::invalid_argument("layer '" + std::string(name) +
                                  "' has no feature " + std::to_string(fid));
    }
    if (geometry == nullptr || geometry->IsEmpty()) {
      throw std::invalid_argument("feature " + std::to_string(fid) +
                                  " of layer '" + std::string(name) +
                                  "' has no geometry");
    }
    std::pair<double, double> point = PointOf(*geometry);
    // In the map's coordinate system, where the press is made.
    const auto& systems = layer->source()->systems();
    // Data already in the map's system, or a source without system information, keep their
    // coordinates unchanged.
    if (systems && !systems->InMapSystem()) {
      OGRPoint in_map(point.first, point.second);
      const LayerProjection* projection = systems->Projection();
      // ToMap changes the point in place. A failure throws, because returning the untransformed
      // coordinates would put the press at an unrelated place on the map.
      if (projection == nullptr || !projection->ToMap(in_map)) {
        throw std::invalid_argument(
            "feature " + std::to_string(fid) + " of layer '" +
            std::string(name) +
            "' cannot be taken into the map's coordinate system");
      }
      point = {in_map.getX(), in_map.getY()};
    }
    return point;
  }

  // The point itself, else a point on its surface, else its envelope's
  // centre.
  static std::pair<double, double> PointOf(const OGRGeometry& geometry) {
    // Flattening drops the Z and M parts of the type, so a point with a height counts as a point
    // too.
    if (wkbFlatten(geometry.getGeometryType()) == wkbPoint) {
      const auto* point = geometry.toPoint();
      return {point->getX(), point->getY()};
    }
    QuietGdalErrors quiet;
    // GDAL's C function takes a non-const handle, hence the cast, and returns a new geometry that
    // the unique_ptr owns. It returns null when no such point can be made; its messages are
    // silenced because the envelope below then serves instead.
    std::unique_ptr<OGRGeometry> inside(
        OGRGeometry::FromHandle(OGR_G_PointOnSurface(
            OGRGeometry::ToHandle(const_cast<OGRGeometry*>(&geometry)))));
    if (inside && wkbFlatten(inside->getGeometryType()) == wkbPoint &&
        !inside->IsEmpty()) {
      return {inside->toPoint()->getX(), inside->toPoint()->getY()};
    }
    OGREnvelope envelope;
    geometry.getEnvelope(&envelope);
    // The centre of the envelope can lie off the geometry, for instance in the gap of a U-shaped
    // line, so it is the last resort.
    return {(envelope.MinX + envelope.MaxX) / 2,
            (envelope.MinY + envelope.MaxY) / 2};
  }

  // The whole text is made before a file is touched, then written beside the target and renamed
  // over it. A failure at any step leaves the previous document as it was. The temporary file is
  // in the target's folder because a rename cannot cross file systems.
  void Save(const std::string& path) const override {
    const std::string text = DocumentText(path);
    const std::string temporary = path + ".saving";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      if (!out) Fail(path, std::strerror(errno));
      out << text;
      // Closing flushes the buffer, so a full disk may show only now; the stream must be tested
      // after this and before the rename.
      out.close();
      if (!out) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        Fail(path, "the document could not be written");
      }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
      std::error_code ignored;
      // The removal has its own error code so that the message below still tells why the rename
      // failed.
      fs::remove(temporary, ignored);
      Fail(path, error.message());
    }
  }

 private:
  [[noreturn]] static void Fail(const std::string& path,
                                const std::string& why) {
    throw MapDocumentError(path + ": cannot be written: " + why);
  }

  // Layers are opened first, since only an opened layer has a selection to write. All changes go
  // to a copy of the JSON, so saving twice, or to two folders, starts from the loaded document
  // each time and does not append added graphics twice.
  std::string DocumentText(const std::string& path) const {
    OpenAllLayers(loaded_);
    Json json = loaded_.json;
    for (const auto& data : loaded_.log->data_layers) {
      if (!data.layer->Valid()) continue;  // its selection stays as it was
      // data.pointer is the layer's JSON pointer in the loaded document, so this relies on the
      // copy keeping the same arrangement of maps and layers.
      json[data.pointer]["selection"] = data.layer->selected_ids()->ToVector();
    }
    RestoreSelections(json, loaded_.selections);
    const auto& maps = loaded_.document->maps();
    // The maps are in the order of the document's "maps" array, so one index serves for both.
    for (size_t i = 0; i < maps.size(); ++i) {
      const auto added = maps[i]->AddedElements();
      if (added.empty()) continue;
      // Indexing creates a null member when the map had no "graphics", which the next line turns
      // into an empty array. Maps without added elements are skipped above so that they do not
      // gain an empty member.
      Json& graphics = json["maps"][i]["graphics"];
      if (!graphics.is_array()) graphics = Json::array();
      for (const auto& element : added)
        graphics.push_back(GraphicJson(*element));
    }
    // Relative data paths keep naming the same data from the new folder.
    std::error_code error;
    const fs::path folder = fs::absolute(fs::path(path).parent_path().empty()
                                             ? fs::path(".")
                                             : fs::path(path).parent_path(),
                                         error)
                                .lexically_normal();
    // Joining an empty path gives both sides a trailing separator, so "/data" and "/data/" compare
    // equal. In the same folder the paths are left exactly as the document spells them.
    if (fs::path(loaded_.base_folder) / "" != folder / "") {
      for (const auto& [pointer, absolute] : loaded_.relative_paths) {
        // Purely textual, without touching the disk: "/data/roads.shp" seen from "/data/maps"
        // becomes "../roads.shp". The generic form uses forward slashes on every platform.
        json[pointer] =
            fs::path(absolute).lexically_relative(folder).generic_string();
      }
    }
    return json.dump(2) + "\n";
  }

  // Recurses through group layers, extending the path at each level, as in
  // "$.maps[0].layers[1].layers[0]". The caller passes the layer through Opened first, so that
  // validity and reason are settled when they are read here.
  LayerDescription DescribeLayer(const std::shared_ptr<host::ILayer>& layer,
                                 const std::string& path) const {
    LayerDescription description;
    description.name = layer->Name();
    description.json_path = path;
    description.valid = layer->Valid();
    if (const auto group = std::dynamic_pointer_cast<GroupLayer>(layer)) {
      description.kind = "group";
      for (size_t i = 0; i < group->layers().size(); ++i) {
        description.layers.push_back(
            DescribeLayer(Opened(group->layers()[i]),
                          path + ".layers[" + std::to_string(i) + "]"));
      }
      return description;
    }
    const auto table = std::dynamic_pointer_cast<TableLayer>(layer);
    // What is neither a group nor a table layer is described as a raster, so a new layer class
    // needs its own branch before this one.
    if (!table) {
      description.kind = "raster";
      const Json* raster = FindMember(path, "raster");
      if (raster != nullptr && raster->is_string()) {
        description.source = raster->get<std::string>();
      }
      if (const auto raster = std::dynamic_pointer_cast<RasterLayer>(layer)) {
        description.reason = platform::MaskPasswords(raster->reason());
      }
      return description;
    }
    const auto feature = std::dynamic_pointer_cast<FeatureLayer>(layer);
    description.kind = feature ? "feature" : "table";
    for (const auto& data : loaded_.log->data_layers) {
      // Matched by object identity, because two layers may share a name or a source.
      if (data.layer != table) continue;
      description.source = platform::MaskPasswords(data.source);
      description.table = data.table;
      description.open_options = data.open_options;
      description.reason = data.reason;
    }
    description.definition_query = table->definition_query();
    description.selectable = table->selectable();
    // The source is used without a check from here on, so an invalid layer must leave now. It
    // keeps its source, reason and query, while its feature count stays unset, which differs from
    // a count of 0.
    if (!table->Valid()) return description;
    const auto& source = table->source();
    description.feature_count = source->FeatureCount();
    description.selected_count =
        static_cast<int64_t>(table->selected_ids()->size());
    const auto& fields = *source->fields();
    for (int32_t i = 0; i < fields.FieldCount(); ++i) {
      description.fields.push_back(fields.FieldName(i));
    }
    if (feature) {
      const auto feature_class = feature->FeatureClass();
      description.shape_field = feature_class->ShapeFieldName();
      description.workspace = feature_class->WorkspacePathName();
      description.dataset = feature_class->DatasetName();
      description.geometry_type =
          OGRGeometryTypeToName(source->geometry_type());
      if (source->systems()) {
        description.srs = SystemCode(source->systems()->own().get());
      }
      OGREnvelope extent;
      // The extent stays unset when none can be had, so that a reader does not take zeros for a
      // real box.
      if (source->MapExtent(extent)) {
        description.extent = {extent.MinX, extent.MinY, extent.MaxX,
                              extent.MaxY};
      }
    }
    return description;
  }

  // The member `key` of the document's object at `path` ("$.maps[0]...").
  const Json* FindMember(const std::string& path, const char* key) const {
    std::string pointer;
    for (char c : path.substr(1)) {
      if (c == '.' || c == '[') {
        pointer += '/';
      } else if (c != ']') {
        pointer += c;
      }
    }
    const Json::json_pointer at(pointer + "/" + key);
    return loaded_.json.contains(at) ? &loaded_.json[at] : nullptr;
  }

  // Whether GDAL may send requests while the session's data are open.
  std::unique_ptr<NetworkPolicy> network_;
  // Must stay declared after network_ and before application_: members are destroyed in reverse,
  // so the application goes first, then the document with its data, and the network policy last.
  LoadedDocument loaded_;
  std::shared_ptr<map_host::Application> application_;
  // Mutable because Warnings is const but returns a reference, which needs storage that outlives
  // the call.
  mutable std::vector<std::string> warnings_;
  mutable size_t reported_ = 0;  // warnings of the log already handed out
};

}  // namespace

namespace {

// A session on the document `json`, `capacity` bytes readable from its
// start.
std::unique_ptr<MapSession> LoadSession(std::string_view json, size_t capacity,
                                        const std::string& base_folder,
                                        const std::string& name,
                                        const MapLoadOptions& options) {
  // Held from the first data set opened to the last one closed.
  auto network = std::make_unique<NetworkPolicy>(options.allow_network);
  // If reading throws, the policy is released on the way out; otherwise the session takes it over
  // together with the document.
  LoadedDocument loaded =
      ReadMapDocument(json, base_folder, name, options, capacity);
  return std::make_unique<Session>(std::move(network), std::move(loaded));
}

}  // namespace

// Checks what the path is before opening it, so that each case gets its own message, then reads
// the file whole and passes it on with the folder that relative data paths start from.
std::unique_ptr<MapSession> MapSession::Load(const std::string& path,
                                             const MapLoadOptions& options) {
  std::error_code error;
  if (!fs::exists(path, error)) {
    throw MapDocumentError(path + ": the file does not exist");
  }
  if (fs::is_directory(path, error)) {
    throw MapDocumentError(path + ": is a folder, not a map document");
  }
  // A FIFO or a device would block the read or never end it.
  if (!fs::is_regular_file(path, error)) {
    throw MapDocumentError(path + ": is not a regular file");
  }
  const uintmax_t size = fs::file_size(path, error);
  // If the size cannot be had, the limit is not applied and reading goes ahead. The shift turns
  // bytes back into the 256 shown in the message.
  if (!error && size > kMaxDocumentBytes) {
    throw MapDocumentError(path + ": is larger than " +
                           std::to_string(kMaxDocumentBytes >> 20) +
                           " MB, more than a map document holds");
  }
  // Read whole into one string: the document of a large selection is many
  // megabytes. The room after it lets the parser read it in place.
  std::string text;
  size_t length = 0;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
      length = static_cast<size_t>(size);
      // The text is longer than the document: length counts the file's bytes, and the zero-filled
      // padding follows them. An empty file skips this and is handed on as an empty text.
      text.resize(length + kTextPadding);
      in.read(text.data(), size);
    }
  }
  // Covers both a file that did not open and a read that came up short, since either leaves the
  // stream in a failed state.
  if (!in) {
    throw MapDocumentError(path + ": the file cannot be read");
  }
  const std::string folder = fs::path(path).parent_path().string();
  // The view ends at the document's last byte, while text.size() tells the parser how far it may
  // read. For a 100-byte file these are 100 and 100 + kTextPadding. A bare file name has no parent
  // folder, so "." stands for it.
  return LoadSession(std::string_view(text).substr(0, length), text.size(),
                     folder.empty() ? "." : folder, path, options);
}

std::unique_ptr<MapSession> MapSession::LoadFromText(
    std::string_view json, const std::string& base_folder,
    const std::string& name, const MapLoadOptions& options) {
  // The capacity equals the length here: the caller's text is not known to have readable bytes
  // after it, so no room is promised to the parser.
  return LoadSession(json, json.size(), base_folder, name, options);
}

}  // namespace quarvik::map_host

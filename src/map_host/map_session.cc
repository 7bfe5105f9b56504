#include "map_host/map_session.h"

#include <ogr_geometry.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "map_host/application.h"
#include "map_host/document_reader.h"
#include "map_host/geometry.h"
#include "map_host/graphics.h"

namespace quarvik::map_host {
namespace {

namespace fs = std::filesystem;

std::string WktOf(const host::IGeometry& geometry) {
  OGRWktOptions options;
  options.variant = wkbVariantIso;
  options.format = OGRWktFormat::G;
  options.precision = 17;  // enough for every double to come back the same
  options.round = false;
  return OgrGeometryOf(geometry)->exportToWkt(options);
}

std::string KindText(const GraphicElement& element) {
  switch (element.kind()) {
    case ElementKind::kLine:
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

Json GraphicJson(const GraphicElement& element) {
  Json graphic = Json::object();
  graphic["geometry"] = WktOf(*element.Geometry());
  graphic["kind"] = KindText(element);
  if (const auto* fill = dynamic_cast<const FillShapeElement*>(&element)) {
    if (fill->symbol() && fill->symbol()->Style() == 1) {
      graphic["symbol"] = "hollow";
    }
  }
  if (element.selected()) graphic["selected"] = true;
  return graphic;
}

class Session : public MapSession {
 public:
  explicit Session(LoadedDocument loaded)
      : loaded_(std::move(loaded)),
        application_(std::make_shared<map_host::Application>(
            loaded_.document, loaded_.display)) {}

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

  void Save(const std::string& path) const override {
    const std::string text = DocumentText(path);
    const std::string temporary = path + ".saving";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      if (!out) Fail(path, std::strerror(errno));
      out << text;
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
      fs::remove(temporary, ignored);
      Fail(path, error.message());
    }
  }

 private:
  [[noreturn]] static void Fail(const std::string& path,
                                const std::string& why) {
    throw MapDocumentError(path + ": cannot be written: " + why);
  }

  std::string DocumentText(const std::string& path) const {
    Json json = loaded_.json;
    for (const auto& [pointer, layer] : loaded_.data_layers) {
      if (!layer->Valid()) continue;  // its selection stays as it was
      json[pointer]["selection"] = *layer->selected_ids();
    }
    const auto& maps = loaded_.document->maps();
    for (size_t i = 0; i < maps.size(); ++i) {
      const auto added = maps[i]->AddedElements();
      if (added.empty()) continue;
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
    if (fs::path(loaded_.base_folder) / "" != folder / "") {
      for (const auto& [pointer, absolute] : loaded_.relative_paths) {
        json[pointer] =
            fs::path(absolute).lexically_relative(folder).generic_string();
      }
    }
    return json.dump(2) + "\n";
  }

  LoadedDocument loaded_;
  std::shared_ptr<map_host::Application> application_;
};

}  // namespace

std::unique_ptr<MapSession> MapSession::Load(const std::string& path) {
  std::error_code error;
  if (!fs::exists(path, error)) {
    throw MapDocumentError(path + ": the file does not exist");
  }
  if (fs::is_directory(path, error)) {
    throw MapDocumentError(path + ": is a folder, not a map document");
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    throw MapDocumentError(path + ": the file cannot be read");
  }
  const std::string folder = fs::path(path).parent_path().string();
  return LoadFromText(text.str(), folder.empty() ? "." : folder, path);
}

std::unique_ptr<MapSession> MapSession::LoadFromText(
    std::string_view json, const std::string& base_folder,
    const std::string& name) {
  return std::make_unique<Session>(ReadMapDocument(json, base_folder, name));
}

}  // namespace quarvik::map_host

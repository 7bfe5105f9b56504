// SPDX-License-Identifier: MIT
// The host contract on the embedded host: the scene as a map document.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "contract_host.h"
#include "map_host/application.h"
#include "map_host/graphics.h"
#include "map_host/map_session.h"

namespace quarvik::contract {
namespace {

// Turns a contract scene into the JSON map document the embedded host loads, and answers the
// contract's questions from the session that results. Open has the scene's tables written to files
// first, so that LayerJson can name a source and table for every layer with data, and then keeps
// the loaded session in session_. AddedOutlines reads the added elements back from that session,
// so it needs an Open before it and no Close in between.
nlohmann::json LayerJson(const SceneLayer& layer) {
  nlohmann::json json = {{"name", layer.name}};
  // A layer without a source is written as a group: only its name and children go into the JSON,
  // the children in scene order.
  if (layer.source.empty()) {
    json["layers"] = nlohmann::json::array();
    for (const SceneLayer& child : layer.children) {
      json["layers"].push_back(LayerJson(child));
    }
    return json;
  }
  json["source"] = layer.source;
  json["table"] = layer.table;
  json["selectable"] = layer.selectable;
  if (!layer.definition_query.empty()) {
    json["definitionQuery"] = layer.definition_query;
  }
  json["selection"] = layer.selection;
  if (!layer.srs.empty()) json["srs"] = layer.srs;
  return json;
}

class MapHostContract : public ContractHost {
 public:
  std::string Name() const override { return "MapHost"; }

  std::shared_ptr<host::IApplication> Open(const Scene& given) override {
    // This has to come before any JSON is built: a layer that still held its table in memory would
    // have an empty source and come out as an empty group.
    const Scene scene = WithTablesWritten(given);
    nlohmann::json map = {{"name", "Layers"},
                          {"extent",
                           {scene.extent.xmin, scene.extent.ymin,
                            scene.extent.xmax, scene.extent.ymax}},
                          {"layers", nlohmann::json::array()},
                          {"graphics", nlohmann::json::array()}};
    // The command line's "srs" is the system the actions work in.
    map["srs"] = scene.working_srs.empty() ? scene.srs : scene.working_srs;
    for (const SceneLayer& layer : scene.layers) {
      map["layers"].push_back(LayerJson(layer));
    }
    if (!scene.selected_line.empty()) {
      map["graphics"].push_back(
          {{"geometry", scene.selected_line}, {"selected", true}});
    }
    nlohmann::json document = {
        {"device",
         {{"width", scene.device_width}, {"height", scene.device_height}}},
        {"activeView", scene.layout_active ? "layout" : "map"},
        {"maps", {map}}};
    // Layer sources are bare file names such as "wells_4326.gpkg", so the data folder is passed
    // along with the text.
    session_ = map_host::MapSession::LoadFromText(
        document.dump(), scene.data_folder, "contract.json");
    return session_->Application();
  }

  std::vector<AddedOutline> AddedOutlines() override {
    auto application = std::dynamic_pointer_cast<map_host::Application>(
        session_->Application());
    std::vector<AddedOutline> outlines;
    for (const auto& element :
         application->document()->maps().at(0)->AddedElements()) {
      auto fill =
          std::dynamic_pointer_cast<map_host::FillShapeElement>(element);
      // Elements of other kinds are passed over. The flag beside each outline is true only if the
      // fill has a symbol and its style is 1.
      if (!fill) continue;
      outlines.push_back(
          {fill->Geometry(), fill->symbol() && fill->symbol()->Style() == 1});
    }
    return outlines;
  }

  void Close() override { session_.reset(); }

 private:
  std::unique_ptr<map_host::MapSession> session_;
};

}  // namespace

std::unique_ptr<ContractHost> MakeContractHost() {
  return std::make_unique<MapHostContract>();
}

}  // namespace quarvik::contract

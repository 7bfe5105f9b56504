// SPDX-License-Identifier: MIT
// What the action case tables are made of: layers given with their data, as
// every host opens them (see host_contract/contract_host.h), and a fault the
// recording platform raises during the action. Nothing here needs GDAL.
#ifndef QUARVIK_TESTS_CASES_SCENE_CASES_H_
#define QUARVIK_TESTS_CASES_SCENE_CASES_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host_contract/contract_host.h"
#include "platform/test_env.h"
#include "platform/value.h"

namespace quarvik::cases {

using contract::SceneFeature;
using contract::XY;
using platform::Variant;

// The `nth` call of `operation` (on a path containing `path_contains`, when
// given) fails with error `number`.
struct Fault {
  platform::Operation operation = {};
  int32_t number = {};
  int nth = 1;
  std::string path_contains = {};
};

// A feature layer on the given data; `selection` holds object ids (1, 2, ...
// in feature order).
inline contract::SceneLayer DataLayer(std::string name,
                                      std::vector<std::string> fields,
                                      std::vector<SceneFeature> features,
                                      std::vector<int64_t> selection = {}) {
  contract::SceneLayer layer;
  layer.name = std::move(name);
  layer.data = contract::SceneTable{std::move(fields), std::move(features)};
  layer.selection = std::move(selection);
  return layer;
}

// A group layer of `children`.
inline contract::SceneLayer GroupLayer(
    std::string name, std::vector<contract::SceneLayer> children) {
  contract::SceneLayer layer;
  layer.name = std::move(name);
  layer.children = std::move(children);
  return layer;
}

// A feature layer whose data cannot be reached.
inline contract::SceneLayer BrokenLayer(std::string name,
                                        std::vector<int64_t> selection = {}) {
  contract::SceneLayer layer;
  layer.name = std::move(name);
  layer.source = "missing.gpkg";
  layer.table = "missing";
  layer.selection = std::move(selection);
  return layer;
}

}  // namespace quarvik::cases

#endif  // QUARVIK_TESTS_CASES_SCENE_CASES_H_

// SPDX-License-Identifier: MIT
// Whether a map has a feature layer that opens. A map whose feature layers
// all fail (a database that is down, a data folder moved) makes every
// action end in its own message, which alone would not say why: each host
// warns once at an action's press, before the action runs, with the first
// layer's reason. (The actions themselves make no host call beyond their
// own, which the desktop GIS's hosts are held to.)
#ifndef QUARVIK_HOST_LAYER_CHECK_H_
#define QUARVIK_HOST_LAYER_CHECK_H_

#include <optional>

#include "host/host.h"
#include "platform/diagnostics.h"
#include "platform/env.h"

namespace quarvik::host {

// The finding kNoLayerOpens for `map`: how many feature layers it has
// (those of its group layers too), and the first of them in the layer
// tree's order by its name and reason. nullopt when one of them is valid,
// when there is none, or when the host fails while asked (the action then
// meets the failure itself). Stops at the first valid feature layer.
std::optional<platform::Diagnostic> NoLayerOpensFinding(const IMap& map);

// Shows that finding through `env`, when there is one: for `map`, or for
// the focus map of the application's map document.
void WarnIfNoLayerOpens(platform::Env& env, const IMap& map);
void WarnIfNoLayerOpens(platform::Env& env, const IApplication& application);

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_LAYER_CHECK_H_

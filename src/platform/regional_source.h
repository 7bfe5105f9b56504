// SPDX-License-Identifier: MIT
// The regional-settings concern of the platform: the separators and short
// date form value.h's conversions follow. The settings are fixed for the
// life of the platform object, so any thread may read them. Never fails.
#ifndef QUARVIK_PLATFORM_REGIONAL_SOURCE_H_
#define QUARVIK_PLATFORM_REGIONAL_SOURCE_H_

#include <string>

#include "platform/value.h"

namespace quarvik::platform {

class RegionalSource {
 public:
  virtual ~RegionalSource() = default;

  // Reading the settings may load the locale's data (the first time).
  virtual const RegionalSettings& Regional() const = 0;
};

// ValueToText with the settings of `source`, which are asked for only for
// a value whose text depends on them (a number, a date).
std::string ValueToText(const Variant& value, const RegionalSource& source);

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_REGIONAL_SOURCE_H_

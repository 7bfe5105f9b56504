// SPDX-License-Identifier: MIT
// The regional-settings concern of the platform: the separators and short
// date form value.h's conversions follow. The settings are fixed for the
// life of the platform object, so any thread may read them. Never fails.
#ifndef QUARVIK_PLATFORM_REGIONAL_SOURCE_H_
#define QUARVIK_PLATFORM_REGIONAL_SOURCE_H_

#include "platform/value.h"

namespace quarvik::platform {

class RegionalSource {
 public:
  virtual ~RegionalSource() = default;

  virtual const RegionalSettings& Regional() const = 0;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_REGIONAL_SOURCE_H_

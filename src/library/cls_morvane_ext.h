// SPDX-License-Identifier: MIT
// clsMorvaneExt: the library's extension. It keeps the extension state the
// host writes; the commands and the tool are enabled while it is 1.
#ifndef QUARVIK_LIBRARY_CLS_MORVANE_EXT_H_
#define QUARVIK_LIBRARY_CLS_MORVANE_EXT_H_

#include <cstdint>
#include <string>

#include "library/com_object.h"
#include "library/interfaces.h"

namespace quarvik::library {

class clsMorvaneExt
    : public ComObject<IExtension, IExtensionConfig, IClsMorvaneExt> {
 public:
  // IExtension
  std::string Name() override;
  void Startup(const platform::Variant& initialization_data) override;
  void Shutdown() override;
  // IExtensionConfig
  std::string ProductName() override;
  std::string Description() override;
  int32_t State() override;
  void SetState(int32_t state) override;

 private:
  int32_t state_ = 0;
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLS_MORVANE_EXT_H_

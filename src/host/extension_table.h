// SPDX-License-Identifier: MIT
// The extensions a host application has loaded, by programmatic identifier
// (compared without regard to ASCII letter case): what the application's
// FindExtensionByProgId answers, and what it lets go of before the library
// that made them is unloaded.
#ifndef QUARVIK_HOST_EXTENSION_TABLE_H_
#define QUARVIK_HOST_EXTENSION_TABLE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/component.h"

namespace quarvik::host {

class ExtensionTable {
 public:
  ExtensionTable() = default;
  ExtensionTable(const ExtensionTable&) = delete;
  ExtensionTable& operator=(const ExtensionTable&) = delete;
  // As ReleaseAll.
  ~ExtensionTable() { ReleaseAll(); }

  // Holds `extension` under `prog_id`, in place of one held under it before.
  void Add(std::string_view prog_id, ComPtr<IUnknown> extension);
  // The extension held under `prog_id`, or null.
  ComPtr<IUnknown> Find(std::string_view prog_id) const;
  // Releases every extension, in reverse order of loading; one may still
  // reach the table while it goes (and finds none).
  void ReleaseAll();

 private:
  std::vector<std::pair<std::string, ComPtr<IUnknown>>> entries_;
};

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_EXTENSION_TABLE_H_

// SPDX-License-Identifier: MIT
#include "host/extension_table.h"

#include <algorithm>

#include "platform/text.h"

namespace quarvik::host {

// A repeated identifier, even in other letter case, keeps its old position in entries_, and so its
// turn in ReleaseAll.
void ExtensionTable::Add(std::string_view prog_id, ComPtr<IUnknown> extension) {
  for (auto& [id, held] : entries_) {
    if (platform::SameTextIgnoringCase(id, prog_id)) {
      held = std::move(extension);
      return;
    }
  }
  entries_.emplace_back(std::string(prog_id), std::move(extension));
}

ComPtr<IUnknown> ExtensionTable::Find(std::string_view prog_id) const {
  for (const auto& [id, extension] : entries_) {
    if (platform::SameTextIgnoringCase(id, prog_id)) return extension;
  }
  return nullptr;
}

void ExtensionTable::ReleaseAll() {
  // The entries move to a local first, so a Find made from an extension's own release walks an
  // empty table, not the vector being popped.
  auto entries = std::move(entries_);
  entries_.clear();
  while (!entries.empty()) entries.pop_back();
}

}  // namespace quarvik::host

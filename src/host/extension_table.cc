// SPDX-License-Identifier: MIT
#include "host/extension_table.h"

#include <algorithm>
#include <cctype>

namespace quarvik::host {
namespace {

bool SameProgId(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

void ExtensionTable::Add(std::string_view prog_id, ComPtr<IUnknown> extension) {
  for (auto& [id, held] : entries_) {
    if (SameProgId(id, prog_id)) {
      held = std::move(extension);
      return;
    }
  }
  entries_.emplace_back(std::string(prog_id), std::move(extension));
}

ComPtr<IUnknown> ExtensionTable::Find(std::string_view prog_id) const {
  for (const auto& [id, extension] : entries_) {
    if (SameProgId(id, prog_id)) return extension;
  }
  return nullptr;
}

void ExtensionTable::ReleaseAll() {
  auto entries = std::move(entries_);
  entries_.clear();
  while (!entries.empty()) entries.pop_back();
}

}  // namespace quarvik::host

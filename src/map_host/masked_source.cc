// SPDX-License-Identifier: MIT
#include "map_host/masked_source.h"

#include <cctype>

namespace quarvik::map_host {
namespace {

bool StartsWithIgnoringCase(std::string_view text, size_t at,
                            std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string MaskedSource(std::string_view source) {
  std::string shown;
  size_t at = 0;
  while (at < source.size()) {
    // key=value form: password=secret, password = 'se cret'
    const bool key_start =
        at == 0 || !std::isalnum(static_cast<unsigned char>(source[at - 1]));
    if (key_start && StartsWithIgnoringCase(source, at, "password")) {
      size_t value = at + 8;
      while (value < source.size() && source[value] == ' ') ++value;
      if (value < source.size() && source[value] == '=') {
        ++value;
        while (value < source.size() && source[value] == ' ') ++value;
        size_t end = value;
        if (end < source.size() && source[end] == '\'') {
          for (++end; end < source.size() && source[end] != '\''; ++end) {
            if (source[end] == '\\') ++end;
          }
          if (end < source.size()) ++end;
        } else {
          while (end < source.size() && source[end] != ' ') ++end;
        }
        shown.append(source.substr(at, value - at));
        shown += "***";
        at = end;
        continue;
      }
    }
    // URI form: scheme://user:secret@host
    if (source.compare(at, 3, "://") == 0) {
      const size_t authority = at + 3;
      const size_t at_sign = source.find('@', authority);
      const size_t slash = source.find('/', authority);
      const size_t colon = source.find(':', authority);
      if (at_sign != std::string_view::npos &&
          (slash == std::string_view::npos || at_sign < slash) &&
          colon != std::string_view::npos && colon < at_sign) {
        shown.append(source.substr(at, colon + 1 - at));
        shown += "***";
        at = at_sign;
        continue;
      }
    }
    shown += source[at++];
  }
  return shown;
}

}  // namespace quarvik::map_host

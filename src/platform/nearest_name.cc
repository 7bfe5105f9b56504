// SPDX-License-Identifier: MIT
#include "platform/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace quarvik::platform {

// Finds the name closest to a word, counting inserted, removed and replaced characters.
// NearestName measures each name with EditDistance and keeps the best one within a limit.
// EditDistance holds a single table row, updated in place for each character of a.
size_t EditDistance(std::string_view a, std::string_view b,
                    LetterCase letter_case) {
  const auto same = [letter_case](char x, char y) {
    if (letter_case == LetterCase::kExact) return x == y;
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  };
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, because the next column needs it as its diagonal.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string NearestName(std::string_view word,
                        std::span<const std::string_view> names,
                        size_t min_edits, LetterCase letter_case) {
  std::string_view best;
  size_t best_distance = 0;
  for (std::string_view name : names) {
    const size_t distance = EditDistance(word, name, letter_case);
    // With min_edits 2, a 12-character name may differ by 4 edits and a 3-character name by 2. On
    // a tie the earlier name stays.
    if (distance <= std::max(min_edits, name.size() / 3) &&
        (best.empty() || distance < best_distance)) {
      best = name;
      best_distance = distance;
    }
  }
  return std::string(best);
}

}  // namespace quarvik::platform

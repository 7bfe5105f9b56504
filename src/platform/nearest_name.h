// SPDX-License-Identifier: MIT
// "Did you mean" hints: the known name nearest to a mistyped word.
#ifndef QUARVIK_PLATFORM_NEAREST_NAME_H_
#define QUARVIK_PLATFORM_NEAREST_NAME_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quarvik::platform {

enum class LetterCase { kExact, kIgnored };

// The fewest single-character insertions, deletions and replacements that
// turn `a` into `b` (ASCII letters compared without case with kIgnored).
size_t EditDistance(std::string_view a, std::string_view b,
                    LetterCase letter_case);

// The name of `names` fewest edits away from `word`, at most
// max(min_edits, the name's length / 3) edits; the first on a tie; empty
// when none is that near.
std::string NearestName(std::string_view word,
                        std::span<const std::string_view> names,
                        size_t min_edits, LetterCase letter_case);

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_NEAREST_NAME_H_

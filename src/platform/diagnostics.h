// SPDX-License-Identifier: MIT
// The warnings that stand beside an action's outcome: what a user needs to
// know about their own data, their parameter files or what they typed,
// where the documents and message boxes say nothing. DiagnosticText makes
// every such text, for the actions in the library and for both hosts (the
// command line's "Warning:" lines, QGIS's message bar and log), so that
// each finding reads the same wherever it is met. Warn shows one through
// the platform.
#ifndef QUARVIK_PLATFORM_DIAGNOSTICS_H_
#define QUARVIK_PLATFORM_DIAGNOSTICS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/value.h"

namespace quarvik::platform {

enum class Finding {
  // layer, feature, field: a NULL in a field the hotlink's filter uses.
  kNullInFilter,
  // layer, feature, field, text (the character): a value the filter
  // cannot take.
  kValueNotInserted,
  // layer, feature, field; count of `total` selected features with a NULL
  // in `detail` (the line's fields).
  kNullInSelection,
  // layer: no field set of a record line; each feature an empty line.
  kNoRecordForm,
  // field (what was read: "the distance"), text (as typed), detail (the
  // group separator), count (the number as read).
  kGroupSeparatorInNumber,
  // field, text, count (the number as read): a fraction rounded away.
  kFractionRoundedAway,
  // count (feature layers), detail (the first one's reason).
  kNoLayerOpens,
  // field (the option), text (the name given), detail (the nearest name,
  // may be empty), list (the names there are).
  kNoSuchLayer,
  // list (the entries of the section's layer list): none chosen.
  kNoLayerChosen,
  // text (the store file): named by --registry and missing.
  kStoreMissing,
  // count (the button pressed).
  kOnlyLeftButton,
  // text (the store file), detail (key), field (value name): no install root.
  kStoreWithoutKey,
  kStoreWithoutValue,
  // text (the path tried), detail (what it is: "install root", "Work
  // folder", "activator").
  kInstallPartMissing,
  // text (the parser's report): the hotlink's work file.
  kWorkFileNotWellFormed,
  // text (the file looked for), layer, detail (the name of the layer's
  // table when it is not the layer's: the name not tried), when the
  // hotlink finds nothing.
  kParameterFileMissing,
  // text (the file), layer: lines ended by bare line feeds.
  kParameterFileBareLineFeeds,
  // text (the file), layer, detail (a word as read): UTF-8 read as
  // Windows-1252.
  kParameterFileUtf8,
  // text (the file), layer, field (the earlier field, whose placeholder is
  // the shorter), detail (the later field, whose placeholder it begins).
  kPlaceholderPrefix,
  // text (where the layer is given: "map.json: $.maps[0].layers[1]", may be
  // empty), layer, detail (the map's system as far as it is known: ""
  // when only opening more layers would tell): a layer whose data name no
  // coordinate system, taken to be in the map's.
  kLayerWithoutSystem,
};

struct Diagnostic {
  Finding finding = Finding::kNullInFilter;
  std::string layer;
  std::string feature;
  std::string field;
  std::string text;
  std::string detail;
  std::string list;
  int64_t count = 0;
  int64_t total = 0;
};

// The one line a host shows for `diagnostic` (without "Warning: ").
std::string DiagnosticText(const Diagnostic& diagnostic);

// What DiagnosticText says of a finding about one parameter file
// (kParameterFileBareLineFeeds, kParameterFileUtf8, kPlaceholderPrefix)
// after the file's name, for a listing that names the file already; "" for
// the other findings.
std::string ParameterFileFindingText(const Diagnostic& diagnostic);

// Shows DiagnosticText(diagnostic) through env.ShowWarning.
void Warn(Env& env, const Diagnostic& diagnostic);

// A path text of the system as this platform spells it: on POSIX each
// backslash the system joined its parts with is a slash.
std::string PathAsShown(std::string_view path);

// What a warning calls the character `c` of a value: "an apostrophe (')",
// "a tab".
std::string CharacterName(char c);

// The warning a number read from typed text calls for, or nullopt: the text
// holds the regional group separator (which the reading skips), or a
// fraction that the whole number `read` rounds away. `what` names the box
// ("the distance"); `read` is what the conversion gave.
std::optional<Diagnostic> NumberReadingFinding(
    std::string_view what, std::string_view text, int64_t read,
    const RegionalSettings& regional);

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_DIAGNOSTICS_H_

// SPDX-License-Identifier: MIT
#include "platform/diagnostics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text.h"

namespace quarvik::platform {
namespace {

// Turns a Diagnostic into the line a user sees. DiagnosticText first shortens the texts through
// Cut, then chooses the wording by finding. The findings about one parameter file take their
// wording from InFileText, which ParameterFileFindingText uses too, so both say the same after the
// file's name. NumberReadingFinding works the other way: it builds a Diagnostic from a typed
// number, for a caller to show.
std::string Layer(const Diagnostic& d) { return "layer '" + d.layer + "'"; }

std::string LayerFeature(const Diagnostic& d) {
  return Layer(d) + ", feature " + d.feature;
}

// Only a count of 1 takes the singular, so 0 gives "0 feature layers".
std::string Plural(int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string InFile(const Diagnostic& d) {
  return "the parameter file of " + Layer(d) + ", " + d.text;
}

// Every text may come from outside (a map, a file, an option): each is cut
// as echoes of outside input are.
Diagnostic Cut(const Diagnostic& in) {
  Diagnostic d = in;
  for (std::string* text :
       {&d.layer, &d.feature, &d.field, &d.detail, &d.list}) {
    *text = CutInput(*text);
  }
  // The two number findings and kNoSuchLayer hand their text to QuotedInput in DiagnosticText, so
  // it must stay whole here.
  if (d.finding != Finding::kGroupSeparatorInNumber &&
      d.finding != Finding::kFractionRoundedAway &&
      d.finding != Finding::kNoSuchLayer &&
      d.finding != Finding::kLayerWithoutSystem) {
    d.text = CutInput(d.text);  // the others quote it, cut
  }
  return d;
}

// What a finding about one parameter file says after the file's name; ""
// for the other findings. `d` is cut.
std::string InFileText(const Diagnostic& d) {
  switch (d.finding) {
    case Finding::kParameterFileBareLineFeeds:
      return "its lines end in bare line feeds, so it reads as one line (end "
             "each line with CR LF)";
    case Finding::kParameterFileUtf8:
      return "the file is UTF-8, read as Windows-1252, so its letters beyond "
             "ASCII come out as " +
             QuotedInput(d.detail) + " (save it in Windows-1252)";
    // With field "no" and detail "note", the text names &NO as the beginning of &NOTE: once &NO is
    // filled in, only "TE" is left after the value, and there is no &NOTE to find.
    case Finding::kPlaceholderPrefix: {
      const std::string shorter = UpperCaseCp1252("&" + d.field);
      const std::string longer = UpperCaseCp1252("&" + d.detail);
      return "the placeholder " + shorter + " (field " + d.field +
             ") is the beginning of " + longer + " (field " + d.detail +
             "), so " + d.field +
             ", earlier in the table, fills the first letters of " + longer +
             " and " + d.detail + " is never inserted";
    }
    default:
      return {};
  }
}

}  // namespace

std::string PathAsShown(std::string_view path) {
  std::string shown(path);
#ifndef _WIN32
  // Turns each backslash, also one that is part of a POSIX file name, so the result is for showing
  // and not for opening a file.
  std::replace(shown.begin(), shown.end(), '\\', '/');
#endif
  return shown;
}

// White space gets a name because it could not be seen in a message. A character without a case of
// its own is put between double quotes.
std::string CharacterName(char c) {
  switch (c) {
    case '\'':
      return "an apostrophe (')";
    case '"':
      return "a double quote (\")";
    case '<':
      return "a less-than sign (<)";
    case '&':
      return "an ampersand (&)";
    case '\t':
      return "a tab";
    case '\n':
      return "a line feed";
    case '\r':
      return "a carriage return";
    default:
      return "\"" + std::string(1, c) + "\"";
  }
}

// InFileText expects shortened texts, so Cut runs here just as it does in DiagnosticText.
std::string ParameterFileFindingText(const Diagnostic& diagnostic) {
  return InFileText(Cut(diagnostic));
}

std::string DiagnosticText(const Diagnostic& in) {
  const Diagnostic d = Cut(in);
  // There is no default case, so a compiler that checks enum switches can point out a finding
  // added without a text.
  switch (d.finding) {
    case Finding::kNullInFilter:
      return LayerFeature(d) + ": the field " + d.field +
             " is NULL and the filter template uses it (&" +
             UpperCaseCp1252(d.field) +
             "), so the feature cannot be handed off";
    case Finding::kValueNotInserted:
      return LayerFeature(d) + ": the value of the field " + d.field +
             " holds " + d.text +
             ", which the filter template cannot take, so the layer is not "
             "taken";
    // The layer, feature and field name one example, while the counts cover the selection: count 2
    // and total 5 give "2 of the 5 selected features".
    case Finding::kNullInSelection:
      return LayerFeature(d) + ": the field " + d.field +
             " is NULL, which a record line cannot hold; " +
             std::to_string(d.count) + " of the " +
             Plural(d.total, "selected feature", "selected features") +
             " have a NULL in the line's fields (" + d.detail + ")";
    case Finding::kNoRecordForm:
      return Layer(d) +
             " has none of the field sets a record needs (com, job and bor; "
             "com and job; loc and no; loc; boreholeno; plantid), so each "
             "selected feature is handed off as an empty line";
    // With "," as the group separator, a typed "1,234" that was read as 1234 is reported with both
    // forms, so the user can see what became of the separator.
    case Finding::kGroupSeparatorInNumber:
      return d.field + " " + QuotedInput(d.text) +
             " holds the regional settings' group separator \"" + d.detail +
             "\", which the reading skips: read as " + std::to_string(d.count);
    case Finding::kFractionRoundedAway:
      return d.field + " " + QuotedInput(d.text) +
             " is read as the whole number " + std::to_string(d.count) +
             ": its fraction is rounded away";
    case Finding::kNoLayerOpens:
      return "none of the map's " +
             Plural(d.count, "feature layer", "feature layers") +
             " can be opened (the first: " + d.detail + ")";
    // The two endings are independent: an empty detail leaves out the suggestion, and an empty
    // list says that the map has no such layers.
    case Finding::kNoSuchLayer:
      return d.field + " " + QuotedInput(d.text) + " names no layer" +
             (d.detail.empty() ? std::string()
                               : "; the nearest is '" + d.detail + "'") +
             (d.list.empty() ? "; the map has no such layers"
                             : "; the layers: " + d.list);
    case Finding::kNoLayerChosen:
      return "no layer is chosen in the section's layer list (give one with "
             "--layer); the list holds: " +
             (d.list.empty() ? std::string("nothing") : d.list);
    case Finding::kStoreMissing:
      return "the settings store does not exist, so it reads as empty: " +
             d.text;
    // Here count is the number of the button and not an amount.
    case Finding::kOnlyLeftButton:
      return "only button 1 (the left button) acts: a press of button " +
             std::to_string(d.count) +
             " clears the status bar and does nothing else";
    // This finding means the key itself is absent; the next one means the key is there but lacks
    // the value.
    case Finding::kStoreWithoutKey:
      return "no key " + d.detail + " (with the value " + d.field +
             " naming the Morvane install root) in the settings store: " +
             d.text;
    case Finding::kStoreWithoutValue:
      return "the key " + d.detail + " has no value " + d.field +
             " (the Morvane install root) in the settings store: " + d.text;
    // The detail also selects the wording: exactly "install root" gives the first sentence, and
    // other texts are put after "lacks its". Whoever fills in the Diagnostic must keep that
    // spelling.
    case Finding::kInstallPartMissing:
      return d.detail == "install root"
                 ? "the install root that Path names does not exist: " + d.text
                 : "the Morvane installation lacks its " + d.detail + ": " +
                       d.text;
    case Finding::kWorkFileNotWellFormed:
      return "the work file is not well-formed XML: " + d.text;
    // The part in parentheses appears only when detail holds a table name. For layer "Wells" and
    // table "tbl" it says that 'Wells.lqp' was tried and 'tbl.lqp' is not read.
    case Finding::kParameterFileMissing:
      return Layer(d) +
             " has no parameter file, so the hotlink passes it by: " + d.text +
             (d.detail.empty()
                  ? ""
                  : " (the name tried is the layer's as the map shows it, in "
                    "any letter case: '" +
                        d.layer + ".lqp'; a file named after its table, '" +
                        d.detail + ".lqp', is not read)");
    case Finding::kParameterFileBareLineFeeds:
    case Finding::kParameterFileUtf8:
    case Finding::kPlaceholderPrefix:
      return InFile(d) + ": " + InFileText(d);
    // An empty detail ends the line with "the map's coordinate system"; otherwise the detail
    // follows "the map's" after a comma. An empty text leaves out the place in front.
    case Finding::kLayerWithoutSystem:
      return (d.text.empty() ? std::string() : d.text + ": ") + Layer(d) +
             " has no coordinate system (its data name none; give it "
             "\"srs\"): taken to be in the map's" +
             (d.detail.empty() ? std::string(" coordinate system")
                               : ", " + d.detail);
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return {};
}

void Warn(Env& env, const Diagnostic& diagnostic) {
  env.ShowWarning(DiagnosticText(diagnostic));
}

// Gives at most one finding. The separator is tested first, so a text with both a group separator
// and a fraction is reported for the separator alone.
std::optional<Diagnostic> NumberReadingFinding(
    std::string_view what, std::string_view text, int64_t read,
    const RegionalSettings& regional) {
  const std::string& group = regional.group_separator;
  // An empty separator would be found in every text, and one equal to the decimal separator could
  // not be told from a decimal point, so neither is looked for.
  if (!group.empty() && group != regional.decimal_separator &&
      text.find(group) != std::string_view::npos) {
    Diagnostic d;
    d.finding = Finding::kGroupSeparatorInNumber;
    d.field = what;
    d.text = text;
    d.detail = group;
    d.count = read;
    return d;
  }
  const std::optional<double> value = NumericValue(text, regional);
  // For "2.6" read as 3, 2.6 differs from 3.0 and a finding results; "3.0" read as 3 gives none.
  // Text without a numeric value, or with an infinite one, gives none either.
  if (value && std::isfinite(*value) && *value != static_cast<double>(read)) {
    Diagnostic d;
    d.finding = Finding::kFractionRoundedAway;
    d.field = what;
    d.text = text;
    d.count = read;
    return d;
  }
  return std::nullopt;
}

}  // namespace quarvik::platform

// SPDX-License-Identifier: MIT
// The record lines of a selection document: which form the saved layer's
// fields call for, and one feature's line in that form.
//
// The form depends only on which fields the layer has, never on a feature's
// values, so it is chosen once per save; a line reads only the values its
// form needs.
#ifndef QUARVIK_SELECTION_RECORD_LINE_H_
#define QUARVIK_SELECTION_RECORD_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hand_off/command_document.h"
#include "host/host.h"
#include "platform/value.h"

namespace quarvik::selection {

// Positions of the seven fields a record may carry; a field is present when
// its position is 0 or more.
struct FieldPositions {
  int32_t loc = -1;
  int32_t no = -1;
  int32_t com = -1;
  int32_t job = -1;
  int32_t bor = -1;
  int32_t boreholeno = -1;
  int32_t plantid = -1;
};

// Looks the seven fields up by name, in the order loc, no, com, job, bor,
// boreholeno, plantid.
FieldPositions LookUpFieldPositions(const host::IFields& fields);

// The record forms, in the order they are tried.
enum class RecordForm {
  kComJobBor,   // SelectionId, com, job, bor
  kComJob,      // SelectionId, com, job, bor="-"
  kLocNo,       // SelectionId, loc, no
  kLoc,         // SelectionId, loc
  kBoreholeNo,  // SelectionId, boreholeno
  kPlantId,     // SelectionId, plantid
  kEmpty,       // an empty line
};

// The first form whose fields are all present.
RecordForm ChooseRecordForm(const FieldPositions& positions);

// The form a layer with fields named `names` calls for (names matched
// without regard to letter case, as the hosts match them).
RecordForm RecordFormOfFieldNames(const std::vector<std::string>& names);

// The form by the fields it carries, as `layers` shows it: "com job bor",
// "com job", "loc no", "loc", "boreholeno", "plantid" or "none".
std::string_view RecordFormName(RecordForm form);

// The positions of the fields a line of `form` reads, in reading order.
std::vector<int32_t> RecordFields(RecordForm form,
                                  const FieldPositions& positions);

// Writes the record lines of one save straight into the document writer:
// for each feature one blank and the SelectedItems element with the
// selection number and the feature's values of `form` (value-to-text under
// `regional`, escaped as attribute values, Danish letters encoded), or an
// empty line for RecordForm::kEmpty; a null value raises error 94. The parts
// of the line that are the same on every line are encoded once.
class RecordLineWriter {
 public:
  RecordLineWriter(RecordForm form, const FieldPositions& positions,
                   std::string_view selection_number,
                   const platform::RegionalSettings& regional);

  // The positions of the fields a line reads, in reading order.
  const std::vector<int32_t>& fields() const { return fields_; }

  void Write(const host::IRow& feature, hand_off::DocumentWriter& writer) const;

 private:
  std::vector<int32_t> fields_;
  // Before the first value, then after each value (the last one ends the
  // line); empty for the empty line.
  std::vector<hand_off::EncodedText> parts_;
  const platform::RegionalSettings& regional_;
};

}  // namespace quarvik::selection

#endif  // QUARVIK_SELECTION_RECORD_LINE_H_

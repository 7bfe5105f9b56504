// SPDX-License-Identifier: MIT
#include "selection/record_line.h"

#include "hand_off/command_document.h"
#include "host/named_fields.h"

namespace quarvik::selection {
namespace {

// Picks the one record form a layer's fields allow and writes each feature's line in it. Field
// positions are looked up first, the form is chosen from them, and the writer's constructor turns
// both into a list of fields to read and pre-encoded pieces of fixed text. Write then only
// alternates those pieces with the feature's values.
bool Present(int32_t position) { return position >= 0; }

}  // namespace

RecordForm RecordFormOfFieldNames(const std::vector<std::string>& names) {
  // Goes through the same lookup and choice as a save, so both give the same form for the same
  // fields.
  return ChooseRecordForm(LookUpFieldPositions(host::NamedFields(names)));
}

FieldPositions LookUpFieldPositions(const host::IFields& fields) {
  FieldPositions positions;
  positions.loc = fields.FindField("loc");
  positions.no = fields.FindField("no");
  positions.com = fields.FindField("com");
  positions.job = fields.FindField("job");
  positions.bor = fields.FindField("bor");
  positions.boreholeno = fields.FindField("boreholeno");
  positions.plantid = fields.FindField("plantid");
  return positions;
}

// The order decides when several forms fit, so a form must be tried before one that needs only
// part of its fields. A layer with com, loc and no but without job falls through to kLocNo; adding
// job makes it kComJob.
RecordForm ChooseRecordForm(const FieldPositions& p) {
  if (Present(p.com) && Present(p.job) && Present(p.bor)) {
    return RecordForm::kComJobBor;
  }
  if (Present(p.com) && Present(p.job)) return RecordForm::kComJob;
  if (Present(p.loc) && Present(p.no)) return RecordForm::kLocNo;
  if (Present(p.loc)) return RecordForm::kLoc;
  if (Present(p.boreholeno)) return RecordForm::kBoreholeNo;
  if (Present(p.plantid)) return RecordForm::kPlantId;
  return RecordForm::kEmpty;
}

std::string_view RecordFormName(RecordForm form) {
  switch (form) {
    case RecordForm::kComJobBor:
      return "com job bor";
    case RecordForm::kComJob:
      return "com job";
    case RecordForm::kLocNo:
      return "loc no";
    case RecordForm::kLoc:
      return "loc";
    case RecordForm::kBoreholeNo:
      return "boreholeno";
    case RecordForm::kPlantId:
      return "plantid";
    case RecordForm::kEmpty:
      break;
  }
  return "none";
}

// The order here must match the attribute names in the RecordLineWriter constructor, which are
// paired with these fields by index.
std::vector<int32_t> RecordFields(RecordForm form, const FieldPositions& p) {
  switch (form) {
    case RecordForm::kComJobBor:
      return {p.com, p.job, p.bor};
    case RecordForm::kComJob:
      return {p.com, p.job};
    case RecordForm::kLocNo:
      return {p.loc, p.no};
    case RecordForm::kLoc:
      return {p.loc};
    case RecordForm::kBoreholeNo:
      return {p.boreholeno};
    case RecordForm::kPlantId:
      return {p.plantid};
    case RecordForm::kEmpty:
      break;
  }
  return {};
}

RecordLineWriter::RecordLineWriter(RecordForm form, const FieldPositions& p,
                                   std::string_view selection_number,
                                   const platform::RegionalSettings& regional)
    : fields_(RecordFields(form, p)), regional_(regional) {
  // Leaves parts_ empty, which Write takes as the sign for an empty line; names[0] below would not
  // exist for this form.
  if (form == RecordForm::kEmpty) return;
  // The attribute names of each form, in order.
  std::vector<std::string_view> names;
  // Two forms may share a list because the loop below stops at the field count: kLoc never reaches
  // "no", nor kComJob "bor".
  switch (form) {
    case RecordForm::kComJobBor:
    case RecordForm::kComJob:
      names = {"com", "job", "bor"};
      break;
    case RecordForm::kLocNo:
    case RecordForm::kLoc:
      names = {"loc", "no"};
      break;
    case RecordForm::kBoreholeNo:
      names = {"boreholeno"};
      break;
    case RecordForm::kPlantId:
      names = {"plantid"};
      break;
    case RecordForm::kEmpty:
      break;
  }
  const auto encoded = [](const std::string& text) {
    return hand_off::DocumentWriter::EncodeText(text, /*danish_letters=*/true);
  };
  std::string head = " <SelectedItems SelectionId=\"";
  head += selection_number;
  head += "\" ";
  head += names[0];
  head += "=\"";
  parts_.push_back(encoded(head));
  for (size_t i = 1; i < fields_.size(); ++i) {
    parts_.push_back(encoded("\" " + std::string(names[i]) + "=\""));
  }
  // Gives one part more than there are fields. For kLocNo and number 900 the parts end in loc=",
  // then no=", then the closing "/>. For kComJob this last part also supplies the fixed bor value.
  parts_.push_back(
      encoded(form == RecordForm::kComJob ? "\" bor=\"-\"/>" : "\"/>"));
}

void RecordLineWriter::Write(const host::IRow& feature,
                             hand_off::DocumentWriter& writer) const {
  writer.BeginLine(/*danish_letters=*/true);
  if (!parts_.empty()) {
    writer.AppendEncoded(parts_[0]);
    for (size_t i = 0; i < fields_.size(); ++i) {
      std::string_view text;
      // Uses the row's own text when it offers one, else converts the value under the regional
      // settings; either way the text is added as an attribute value. An exception here leaves the
      // line begun but not ended, so the caller must give up the document.
      if (feature.TextValue(fields_[i], &text)) {
        writer.AppendAttributeValue(text);
      } else {
        writer.AppendAttributeValue(
            platform::ValueToText(feature.Value(fields_[i]), regional_));
      }
      writer.AppendEncoded(parts_[i + 1]);
    }
  }
  writer.EndLine();
}

}  // namespace quarvik::selection

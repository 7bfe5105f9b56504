#include "selection/record_line.h"

#include "hand_off/command_document.h"

namespace quarvik::selection {
namespace {

bool Present(int32_t position) { return position >= 0; }

std::string AttributeValue(const host::IRow& feature, int32_t position,
                           const platform::RegionalSettings& regional) {
  return hand_off::EscapeAttribute(
      platform::ValueToText(feature.Value(position), regional));
}

}  // namespace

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

std::string BuildRecordLine(RecordForm form, const FieldPositions& p,
                            const host::IRow& feature,
                            std::string_view selection_number,
                            const platform::RegionalSettings& regional) {
  constexpr std::string_view kElement = "SelectedItems";
  const auto value = [&](int32_t position) {
    return AttributeValue(feature, position, regional);
  };
  switch (form) {
    case RecordForm::kComJobBor: {
      const std::string com = value(p.com);
      const std::string job = value(p.job);
      const std::string bor = value(p.bor);
      return hand_off::EmptyElement(kElement,
                                    {{"SelectionId", selection_number},
                                     {"com", com},
                                     {"job", job},
                                     {"bor", bor}});
    }
    case RecordForm::kComJob: {
      const std::string com = value(p.com);
      const std::string job = value(p.job);
      return hand_off::EmptyElement(kElement,
                                    {{"SelectionId", selection_number},
                                     {"com", com},
                                     {"job", job},
                                     {"bor", "-"}});
    }
    case RecordForm::kLocNo: {
      const std::string loc = value(p.loc);
      const std::string no = value(p.no);
      return hand_off::EmptyElement(
          kElement,
          {{"SelectionId", selection_number}, {"loc", loc}, {"no", no}});
    }
    case RecordForm::kLoc: {
      const std::string loc = value(p.loc);
      return hand_off::EmptyElement(
          kElement, {{"SelectionId", selection_number}, {"loc", loc}});
    }
    case RecordForm::kBoreholeNo: {
      const std::string boreholeno = value(p.boreholeno);
      return hand_off::EmptyElement(
          kElement,
          {{"SelectionId", selection_number}, {"boreholeno", boreholeno}});
    }
    case RecordForm::kPlantId: {
      const std::string plantid = value(p.plantid);
      return hand_off::EmptyElement(
          kElement, {{"SelectionId", selection_number}, {"plantid", plantid}});
    }
    case RecordForm::kEmpty:
      break;
  }
  return {};
}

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

void WriteRecordLine(RecordForm form, const FieldPositions& p,
                     const host::IRow& feature,
                     std::string_view selection_number,
                     const platform::RegionalSettings& regional,
                     hand_off::DocumentWriter& writer) {
  // Attribute names (with the text before them) of each form, in order.
  static constexpr std::string_view kComJobBor[] = {"\" com=\"", "\" job=\"",
                                                    "\" bor=\""};
  static constexpr std::string_view kLocNo[] = {"\" loc=\"", "\" no=\""};
  static constexpr std::string_view kBoreholeNo[] = {"\" boreholeno=\""};
  static constexpr std::string_view kPlantId[] = {"\" plantid=\""};

  writer.BeginLine(/*danish_letters=*/true);
  if (form == RecordForm::kEmpty) {
    writer.EndLine();
    return;
  }
  const std::vector<int32_t> fields = RecordFields(form, p);
  const std::string_view* names = kComJobBor;
  switch (form) {
    case RecordForm::kLocNo:
    case RecordForm::kLoc:
      names = kLocNo;
      break;
    case RecordForm::kBoreholeNo:
      names = kBoreholeNo;
      break;
    case RecordForm::kPlantId:
      names = kPlantId;
      break;
    default:
      break;
  }
  writer.AppendText(" <SelectedItems SelectionId=\"");
  writer.AppendText(selection_number);
  for (size_t i = 0; i < fields.size(); ++i) {
    writer.AppendText(names[i]);
    std::string_view text;
    if (feature.TextValue(fields[i], &text)) {
      writer.AppendAttributeValue(text);
    } else {
      writer.AppendAttributeValue(
          platform::ValueToText(feature.Value(fields[i]), regional));
    }
  }
  writer.AppendText(form == RecordForm::kComJob ? "\" bor=\"-\"/>" : "\"/>");
  writer.EndLine();
}

}  // namespace quarvik::selection

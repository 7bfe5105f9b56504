// SPDX-License-Identifier: MIT
#include "selection/insert_selection.h"

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hand_off/command_document.h"
#include "hand_off/write_sequence.h"
#include "host/int16_counter.h"
#include "host/object_id.h"
#include "platform/diagnostics.h"
#include "platform/error.h"
#include "platform/value.h"
#include "selection/enum_feature_class.h"
#include "selection/record_line.h"
#include "selection/record_line_thread.h"

namespace quarvik::selection {
namespace {

// A top-level layer the save takes: valid, a feature layer keeping a
// feature selection, with at least one selected feature. A table without
// geometry keeps a selection too but is no feature layer.
bool IsSavable(const std::shared_ptr<host::ILayer>& layer) {
  if (!layer || !layer->Valid()) return false;
  if (!host::TryQueryHost<host::IFeatureLayer>(layer)) return false;
  const auto selection = host::TryQueryHost<host::IFeatureSelection>(layer);
  return selection && selection->SelectionSet()->Count() > 0;
}

// The first savable top-level layer; empty when there is none. Layers are
// walked with a 16-bit counter: a map with more top-level layers than it can
// hold raises the overflow error before the first layer, and a walk that
// goes on past the 32768th layer raises it there.
std::shared_ptr<host::ILayer> FindLayerToSave(const host::IMap& map) {
  std::shared_ptr<host::ILayer> found;
  host::ForEachInt16(map.LayerCount(), [&](int16_t index) {
    auto layer = map.Layer(index);
    if (IsSavable(layer)) found = std::move(layer);
    return !found;
  });
  return found;
}

// The names of the fields at `positions`, joined by ", ".
std::string FieldNames(const host::IFields& fields,
                       const std::vector<int32_t>& positions) {
  std::string names;
  for (const int32_t position : positions) {
    if (!names.empty()) names += ", ";
    names += fields.FieldName(position);
  }
  return names;
}

// After a record line met a NULL in `feature`: warns with the field that
// held it and how many of the selected features have a NULL in the line's
// fields, counted in one pass over the set that reads only those fields.
void WarnOfNulls(platform::Env& env, const host::ILayer& layer,
                 const std::shared_ptr<host::ISelectionSet>& selection_set,
                 const std::vector<int32_t>& line_fields,
                 const host::IFeature& feature) {
  const auto is_null = [](const host::IRow& row, int32_t position) {
    return std::holds_alternative<platform::Null>(row.Value(position));
  };
  const std::shared_ptr<host::IFields> fields = feature.Fields();
  platform::Diagnostic d;
  d.finding = platform::Finding::kNullInSelection;
  d.layer = layer.Name();
  d.feature = host::ObjectIdText(feature, env.Regional());
  for (const int32_t position : line_fields) {
    if (is_null(feature, position)) {
      d.field = fields->FieldName(position);
      break;
    }
  }
  d.detail = FieldNames(*fields, line_fields);
  d.total = selection_set->Count();
  EnumFeatureClass features;
  features.SetSubFields(line_fields);
  features.Create(selection_set);
  features.Reset();
  while (const auto row = features.Next()) {
    for (const int32_t position : line_fields) {
      if (is_null(*row, position)) {
        ++d.count;
        break;
      }
    }
  }
  platform::Warn(env, d);
}

// Raises `failure`, what the record line of `feature` raised; a NULL in the
// line's fields is warned of first.
[[noreturn]] void RaiseLineFailure(
    platform::Env& env, const host::ILayer& layer,
    const std::shared_ptr<host::ISelectionSet>& selection_set,
    const std::vector<int32_t>& line_fields, const host::IFeature& feature,
    const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const platform::RuntimeError& error) {
    if (error.number() == platform::kInvalidUseOfNull) {
      WarnOfNulls(env, layer, selection_set, line_fields, feature);
    }
    throw;
  }
}

// The record lines of a cursor that hands out its features in blocks: the
// host reads the next block on this thread while a second writes the lines
// of the blocks before. What fails is raised as the one-thread loop raises
// it: a failing line first (no line after it is written), else a failing
// read, once the lines of the features read before it are written.
void WriteBlocksOnSecondThread(
    platform::Env& env, const host::ILayer& layer,
    const std::shared_ptr<host::ISelectionSet>& selection_set,
    const RecordLineWriter& lines, host::IFeatureBlockCursor& cursor,
    hand_off::DocumentWriter& writer) {
  RecordLineThread thread(lines, writer);
  std::exception_ptr read_failure;
  try {
    while (auto block = cursor.NextBlock()) {
      if (!thread.HandOver(std::move(block))) break;
    }
  } catch (...) {
    read_failure = std::current_exception();
  }
  thread.Finish();
  if (const host::IFeature* failed = thread.failed_feature()) {
    RaiseLineFailure(env, layer, selection_set, lines.fields(), *failed,
                     thread.failure());
  }
  if (read_failure) std::rethrow_exception(read_failure);
}

// One record line per feature of the layer's selection set, in the order the
// enumerator hands them out; each feature is read just before its line, or
// its block just before the lines of the block before it are written.
void WriteRecordLines(platform::Env& env,
                      const std::shared_ptr<host::ILayer>& layer,
                      RecordForm form, const FieldPositions& positions,
                      const std::string& number,
                      hand_off::DocumentWriter& writer) {
  auto selection_set =
      host::QueryHost<host::IFeatureSelection>(layer)->SelectionSet();
  if (selection_set->Count() <= 0) return;
  const RecordLineWriter lines(form, positions, number, env.Regional());
  EnumFeatureClass features;
  // The host need read no field but those of the line (the object id when
  // the line has none).
  std::vector<int32_t> sub_fields = lines.fields();
  if (sub_fields.empty()) sub_fields.push_back(0);
  features.SetSubFields(std::move(sub_fields));
  features.Create(selection_set);
  features.Reset();
  writer.GatherLines();
  if (const auto blocks = features.BlockCursor()) {
    WriteBlocksOnSecondThread(env, *layer, selection_set, lines, *blocks,
                              writer);
  } else {
    for (;;) {
      // Each feature is let go before the next is asked for, so that the
      // host may fill the same row object again.
      const auto feature = features.Next();
      if (!feature) break;
      try {
        lines.Write(*feature, writer);
      } catch (...) {
        RaiseLineFailure(env, *layer, selection_set, lines.fields(), *feature,
                         std::current_exception());
      }
    }
  }
  writer.HandOverLines();
}

// Writes the document of a save and starts the activator. Raises on any
// failure; the writer then leaves the previous work file in place.
void WriteSelectionDocument(platform::Env& env,
                            hand_off::InstallLocation& location,
                            const std::shared_ptr<host::ILayer>& layer,
                            int32_t selection_number) {
  const std::string number = hand_off::IntegerText(selection_number);
  const std::string quoted_number = hand_off::SqlLiteral(number, '\'');

  const auto feature_layer = host::QueryHost<host::IFeatureLayer>(layer);
  const FieldPositions positions =
      LookUpFieldPositions(*feature_layer->FeatureClass()->Fields());
  const RecordForm form = ChooseRecordForm(positions);
  if (form == RecordForm::kEmpty) {
    platform::Diagnostic d;
    d.finding = platform::Finding::kNoRecordForm;
    d.layer = layer->Name();
    platform::Warn(env, d);
  }

  hand_off::WriteAndStartActivator(
      env, location, hand_off::kSelectionArgument,
      [&](hand_off::DocumentWriter& writer) {
        writer.WriteLine(hand_off::EmptyElement("DB", {{"DB", "SelectionDB"}}));
        writer.WriteLine(hand_off::StatementElement(
            "Delete from Selections where Selection=" + quoted_number));
        writer.WriteLine(hand_off::EmptyElement(
            "Selections", {{"Selection", number}, {"Description", "ArcGIS"}}));
        WriteRecordLines(env, layer, form, positions, number, writer);
        const std::string where =
            hand_off::EscapeAttribute("selection=" + quoted_number);
        writer.WriteLine(
            hand_off::EmptyElement("Form", {{"FormPage", "198"},
                                            {"FormRelation", "1315"},
                                            {"FormWhere", where}}));
      });
}

}  // namespace

AfterSave InsertSelection(
    hand_off::ActionContext& context,
    const std::shared_ptr<host::IApplication>& application,
    std::string_view selection_text) {
  platform::Env& env = *context.env;
  hand_off::InstallLocation& location = context.location;
  try {
    const auto& app = host::Required(application);
    app->SetStatusMessage(0, "");

    if (!hand_off::EnsureInstallPath(env, location)) {
      return AfterSave::kKeepDialogOpen;
    }

    const platform::RegionalSettings& regional = env.Regional();
    if (!platform::IsNumericText(selection_text, regional)) {
      env.ShowMessage(kNotANumberMessage);
      return AfterSave::kCloseDialog;
    }
    const int32_t selection_number =
        platform::ToInt32(selection_text, regional);
    if (const auto finding = platform::NumberReadingFinding(
            "the selection number", selection_text, selection_number,
            regional)) {
      platform::Warn(env, *finding);
    }

    const auto document = host::QueryHost<host::IMxDocument>(app->Document());
    if (!document->ActiveView()->IsMap()) {
      env.ShowMessage(kMapMustBeActiveMessage);
      return AfterSave::kKeepDialogOpen;
    }

    const auto map = document->FocusMap();
    if (map->SelectionCount() == 0) {
      env.ShowMessage(kNothingSelectedMessage);
      return AfterSave::kCloseDialog;
    }

    const auto layer = FindLayerToSave(*map);
    if (!layer) {
      env.ShowMessage(kNoSelectionLayerMessage);
      return AfterSave::kCloseDialog;
    }

    WriteSelectionDocument(env, location, layer, selection_number);
  } catch (const platform::RuntimeError& error) {
    env.ShowMessage(error.description());
  } catch (const std::exception& error) {
    env.ShowMessage(error.what());
  }
  return AfterSave::kCloseDialog;
}

}  // namespace quarvik::selection

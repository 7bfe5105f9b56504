// SPDX-License-Identifier: MIT
#include "hotlink/hotlink_action.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "hand_off/command_document.h"
#include "hand_off/write_sequence.h"
#include "host/int16_counter.h"
#include "host/object_id.h"
#include "hotlink/lqp_parameter.h"
#include "hotlink/parameter_file.h"
#include "platform/diagnostics.h"
#include "platform/error.h"
#include "platform/text.h"
#include "platform/value.h"

namespace quarvik::hotlink {
namespace {

using host::IFeatureLayer;
using platform::RuntimeError;

constexpr int32_t kLeftButton = 1;
constexpr int32_t kStatusPane = 0;

[[noreturn]] void RaiseOverflow() {
  throw RuntimeError::FromCatalogue(platform::kOverflow);
}

int32_t AddPixels(int32_t position) {
  const int64_t moved = static_cast<int64_t>(position) + kPressOffset;
  if (moved > std::numeric_limits<int32_t>::max()) RaiseOverflow();
  return static_cast<int32_t>(moved);
}

// A value that could close or break the literal the template puts it in is
// never inserted. Nor is one holding "&": it could hold the placeholder of a
// later field and be filled again, so that the request names another
// record. Nor one holding a tab or a line break, which the attribute would
// not keep (XML turns them into blanks) and which would break the document's
// lines.
constexpr std::string_view kNotInsertable = "'\"<&\t\r\n";

// Fills the placeholders ("&" and the field name, upper-cased) of `filter`
// with the feature's values, field after field in table order. Only a field
// whose placeholder the template holds at that moment is read and
// converted, so a NULL elsewhere in the feature plays no part; since no
// inserted value holds "&", this fills exactly what filling every field
// would. A NULL in a used field raises error 94 after a warning naming it.
void FillTemplate(platform::Env& env, const std::string& layer_name,
                  const host::IFeature& feature,
                  const std::string& shape_field_name, std::string& filter) {
  const std::shared_ptr<host::IFields> fields = feature.Fields();
  host::ForEachInt16(fields->FieldCount(), [&](int32_t index) {
    const std::string name = fields->FieldName(index);
    if (name == shape_field_name) return true;
    const std::string placeholder = platform::UpperCaseCp1252("&" + name);
    if (filter.find(placeholder) == std::string::npos) return true;
    const platform::Variant value = feature.Value(index);
    const auto diagnostic = [&](platform::Finding finding) {
      platform::Diagnostic d;
      d.finding = finding;
      d.layer = layer_name;
      d.feature = host::ObjectIdText(feature, env.Regional());
      d.field = name;
      return d;
    };
    if (std::holds_alternative<platform::Null>(value)) {
      platform::Warn(env, diagnostic(platform::Finding::kNullInFilter));
    }
    const std::string text = platform::ValueToText(value, env);
    const size_t bad = text.find_first_of(kNotInsertable);
    if (bad != std::string::npos) {
      platform::Diagnostic d = diagnostic(platform::Finding::kValueNotInserted);
      d.text = platform::CharacterName(text[bad]);
      platform::Warn(env, d);
      return true;
    }
    hand_off::ReplaceAll(filter, placeholder, text);
    return true;
  });
}

// What the read of a layer's parameter file saw that the user would not
// expect: lines ended by bare line feeds (read as one line), a file saved
// as UTF-8 (read as Windows-1252).
void WarnOfParameterFile(platform::Env& env, const std::string& layer_name,
                         const std::string& path,
                         const ParameterFileContents& contents) {
  platform::Diagnostic d;
  d.layer = layer_name;
  d.text = platform::PathAsShown(path);
  if (contents.bare_line_feed) {
    d.finding = platform::Finding::kParameterFileBareLineFeeds;
    platform::Warn(env, d);
  }
  if (!contents.utf8_sample.empty()) {
    d.finding = platform::Finding::kParameterFileUtf8;
    d.detail = contents.utf8_sample;
    platform::Warn(env, d);
  }
}

// A layer the walk passed by for want of a parameter file: the file looked
// for and, when the layer's name is not its table's (QGIS names a layer of
// a GeoPackage "site — borings"), the table's name, which is not tried.
platform::Diagnostic MissingParameterFile(const host::IFeatureClass& data,
                                          const std::string& layer_name,
                                          const std::string& path) {
  platform::Diagnostic d;
  d.finding = platform::Finding::kParameterFileMissing;
  d.layer = layer_name;
  d.text = platform::PathAsShown(path);
  std::string dataset = data.DatasetName();
  if (!dataset.empty() &&
      !platform::SameTextIgnoringCase(dataset, layer_name)) {
    d.detail = std::move(dataset);
  }
  return d;
}

// A placeholder of the template that an earlier field's placeholder begins
// (&BOR before &BORE): the earlier field fills its first letters, so the
// later field is never inserted.
void WarnOfPlaceholderPrefixes(platform::Env& env,
                               const std::string& layer_name,
                               const std::string& path,
                               const host::IFeature& feature,
                               const std::string& shape_field_name,
                               const std::string& filter) {
  const std::shared_ptr<host::IFields> fields = feature.Fields();
  std::vector<std::string> names;
  host::ForEachInt16(fields->FieldCount(), [&](int32_t index) {
    std::string name = fields->FieldName(index);
    if (name != shape_field_name) names.push_back(std::move(name));
    return true;
  });
  for (const PrefixedPlaceholder& prefixed :
       PrefixedPlaceholders(names, filter)) {
    platform::Diagnostic d;
    d.finding = platform::Finding::kPlaceholderPrefix;
    d.layer = layer_name;
    d.text = platform::PathAsShown(path);
    d.field = prefixed.shorter;
    d.detail = prefixed.longer;
    platform::Warn(env, d);
  }
}

void Run(platform::Env& env, hand_off::InstallLocation& location,
         const std::shared_ptr<host::IApplication>& application_ref,
         const HotlinkTarget& target, int32_t button, int32_t x, int32_t y) {
  host::IApplication& application = *host::Required(application_ref);
  application.SetStatusMessage(kStatusPane, "");
  if (location.work_file_path.empty() &&
      !hand_off::FindInstallPath(env, location)) {
    return;
  }
  if (button != kLeftButton) return;

  const std::shared_ptr<host::IPoint> point =
      application.DisplayTransformation()->ToMapPoint(AddPixels(x),
                                                      AddPixels(y));
  const double radius =
      host::Required(target.document)->ActiveView()->Extent().Width() /
      kRadiusDivisor;
  const std::shared_ptr<host::IGeometry> circle = point->Buffer(radius);

  std::string filter;
  std::string parameter_path;
  // Told only when the press finds nothing: a map's other layers (a base
  // map, roads) have no file, and a press that hands off needs no word on
  // them.
  std::vector<platform::Diagnostic> passed_by;
  const host::IMap& map = *host::Required(target.map);
  host::ForEachInt16(map.LayerCount(), [&](int32_t index) {
    const std::shared_ptr<host::ILayer> layer = map.Layer(index);
    const bool valid = layer->Valid();
    const auto feature_layer = host::TryQueryHost<IFeatureLayer>(layer);
    if (!valid || !feature_layer) return true;

    const std::shared_ptr<host::IFeatureClass> feature_class =
        feature_layer->FeatureClass();
    const std::string layer_name = layer->Name();
    parameter_path =
        feature_class->WorkspacePathName() + "\\" + layer_name + ".lqp";
    if (!hand_off::FileExists(env, parameter_path)) {
      passed_by.push_back(
          MissingParameterFile(*feature_class, layer_name, parameter_path));
      return true;
    }

    const std::string shape_field_name = feature_class->ShapeFieldName();
    host::SpatialFilter spatial_filter;
    spatial_filter.geometry = circle;
    spatial_filter.geometry_field = shape_field_name;
    spatial_filter.spatial_rel = host::kSpatialRelContains;
    const std::shared_ptr<host::IFeature> feature =
        feature_class->Search(spatial_filter, false)->NextFeature();
    if (!feature) return true;

    ParameterFileContents contents;
    if (!ReadLQPParameter(env, parameter_path, kSqlDetailKey, &filter,
                          &contents)) {
      return true;
    }
    WarnOfParameterFile(env, layer_name, parameter_path, contents);
    // Only of a template this file gave (not one an earlier layer left).
    if (contents.values.contains(kSqlDetailKey)) {
      WarnOfPlaceholderPrefixes(env, layer_name, parameter_path, *feature,
                                shape_field_name, filter);
    }
    FillTemplate(env, layer_name, *feature, shape_field_name, filter);
    if (filter.find('&') != std::string::npos) return true;
    application.SetStatusMessage(kStatusPane,
                                 std::string(kFoundPrefix) + layer_name + "'");
    return false;
  });

  if (filter.empty() || filter.find('&') != std::string::npos) {
    application.SetStatusMessage(kStatusPane, kNothingFound);
    for (const platform::Diagnostic& d : passed_by) platform::Warn(env, d);
    return;
  }

  // Results not tested: a missing key or a failed read leaves the value as
  // far as it got, and the request is still written.
  std::string database, form_page, form_relation;
  ReadLQPParameter(env, parameter_path, kDbKey, &database);
  ReadLQPParameter(env, parameter_path, kFormPageKey, &form_page);
  ReadLQPParameter(env, parameter_path, kFormRelationKey, &form_relation);

  // The configured values bring their own quotation marks and are written
  // exactly as read.
  hand_off::WriteAndStartActivator(
      env, location, hand_off::kHotlinkArgument,
      [&](hand_off::DocumentWriter& writer) {
        if (!database.empty()) writer.WriteLine(" <DB DB=" + database + "/>");
        writer.WriteLine(" <Form FormPage=" + form_page + " FormRelation=" +
                         form_relation + " FormWhere=" + filter + "/>");
      });
}

}  // namespace

void OnMouseDown(hand_off::ActionContext& context,
                 const std::shared_ptr<host::IApplication>& application,
                 const HotlinkTarget& target, int32_t button, int32_t /*shift*/,
                 int32_t x, int32_t y) {
  platform::Env& env = *context.env;
  try {
    Run(env, context.location, application, target, button, x, y);
  } catch (const RuntimeError& error) {
    env.ShowMessage(error.description());
  } catch (const std::exception& error) {
    env.ShowMessage(error.what());
  }
}

}  // namespace quarvik::hotlink

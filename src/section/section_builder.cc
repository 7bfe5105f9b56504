// SPDX-License-Identifier: MIT
#include "section/section_builder.h"

#include <memory>
#include <string>

#include "hand_off/command_document.h"
#include "hand_off/install.h"
#include "hand_off/write_sequence.h"
#include "host/host.h"
#include "host/int16_counter.h"
#include "platform/diagnostics.h"
#include "platform/error.h"
#include "platform/value.h"
#include "section/frm_select_by_line.h"
#include "section/section_document.h"

namespace quarvik::section {

namespace {

// How a run ends.
enum class Ending {
  kClose,      // the closing steps: restore the pointer, close the dialog
  kLeaveOpen,  // nothing more: the dialog stays open with its values
};

constexpr int32_t kHollowFill = 1;

// Carries out one Ok press. The checks come first and return at the first failure, so a refused
// run has not touched the map; the first change to it is the added outline. Run-time errors are
// not handled here but pass to RunSectionBuilder, which shows them and closes the dialog.
Ending Run(platform::Env& env, hand_off::InstallLocation& location,
           const std::shared_ptr<host::IApplication>& application_ref,
           frmSelectByLine& dialog) {
  const auto& application = host::Required(application_ref);
  application->SetStatusMessage(0, "");

  // The search for the install path runs only while the context's location has no work file path.
  // This return comes before the busy pointer is set, so leaving the dialog open needs no
  // clean-up.
  if (location.work_file_path.empty() &&
      !hand_off::FindInstallPath(env, location)) {
    return Ending::kLeaveOpen;
  }

  // From here on every way out must restore the pointer. Endings with kClose and trapped errors do
  // so through CloseRun; a return of kLeaveOpen has to do it itself.
  env.SetBusyPointer(true);

  const platform::RegionalSettings& regional = env.Regional();
  const std::string distance_text = dialog.Text(kDistanceBox);
  if (distance_text.empty()) {
    env.ShowMessage("Please enter a distance");
    return Ending::kClose;
  }
  if (!platform::IsNumericText(distance_text, regional)) {
    env.ShowMessage("Distance must be a number");
    return Ending::kClose;
  }
  SectionKeys keys;
  // The distance becomes a 16-bit whole number once, and that same value feeds both the buffer and
  // the document's dist attribute, so the two agree. A finding about the reading is only a
  // warning, and the run goes on.
  keys.distance = platform::ToInt16(distance_text, regional);
  if (const auto finding = platform::NumberReadingFinding(
          "the distance", distance_text, keys.distance, regional)) {
    platform::Warn(env, *finding);
  }

  keys.company = dialog.Text(kCompanyBox);
  keys.job = dialog.Text(kJobBox);
  keys.section = dialog.Text(kSectionBox);
  if (keys.company.empty() || keys.job.empty() || keys.section.empty()) {
    env.ShowMessage("Please enter Company, Job, Section.");
    return Ending::kClose;
  }

  const std::string layer_name = dialog.GetSelectedLayer();
  if (layer_name.empty()) {
    env.ShowMessage("Please select a layer.");
    return Ending::kClose;
  }

  auto document = host::QueryHost<host::IMxDocument>(
      host::Required(application->Document()));
  auto graphics =
      host::QueryHost<host::IGraphicsContainer>(document->FocusMap());

  auto active_view = host::Required(document->ActiveView());
  if (!active_view->IsMap()) {
    env.ShowMessage("A Map must be active.");
    // kLeaveOpen skips CloseRun, so the pointer is restored here.
    env.SetBusyPointer(false);
    return Ending::kLeaveOpen;
  }

  // The chosen layer must still be one of the map's feature layers.
  auto map = host::Required(document->FocusMap());
  // The callback answers false on a match, which stops the walk, so walked_all being true means no
  // layer matched. With a match at index 1, index 0 answers true, index 1 answers false and later
  // layers are not looked at. When several layers share the name, the first one settles it.
  const bool walked_all =
      host::ForEachInt16(map->LayerCount(), [&](int16_t index) {
        auto layer = host::Required(map->Layer(index));
        const bool found = host::TryQueryHost<host::IFeatureLayer>(layer) &&
                           host::TryQueryHost<host::IFeatureSelection>(layer) &&
                           layer->Name() == layer_name;
        return !found;
      });
  if (walked_all) {
    env.ShowMessage("The layer was not found in Map.");
    return Ending::kClose;
  }

  auto selected = host::QueryHost<host::IGraphicsContainerSelect>(map);
  // Exactly one selected element is required, so index 0 below is the user's line and there is no
  // choice to make between several.
  if (selected->ElementSelectionCount() != 1) {
    env.ShowMessage("Please select exactly one object.");
    return Ending::kClose;
  }
  auto line_element = host::Required(selected->SelectedElement(0));
  auto line = host::Required(line_element->Geometry());
  const int32_t kind = line->GeometryType();
  if (kind != host::kGeometryPolyline && kind != host::kGeometryLine) {
    env.ShowMessage("Selected object is not a line.");
    return Ending::kClose;
  }

  // The search area: the line's buffer, drawn as a hollow outline.
  auto search_area = host::Required(application->NewPolygonElement());
  // The distance is passed as the plain number, with no unit conversion here. The shape and symbol
  // are set before the element is added and the view refreshed, so it is drawn complete.
  search_area->SetGeometry(line->Buffer(static_cast<double>(keys.distance)));
  auto symbol = host::Required(application->NewSimpleFillSymbol());
  symbol->SetStyle(kHollowFill);
  host::QueryHost<host::IFillShapeElement>(search_area)->SetSymbol(symbol);
  graphics->AddElement(search_area, 0);
  active_view->Refresh();

  // Select the features that lie inside the search area.
  auto selection_environment =
      host::Required(application->NewSelectionEnvironment());
  selection_environment->SetAreaSelectionMethod(host::kSpatialRelContains);
  // The linear method is copied from the area method just set, so both use the same contains rule.
  selection_environment->SetLinearSelectionMethod(
      selection_environment->AreaSelectionMethod());
  map->SelectByShape(search_area->Geometry(), *selection_environment, false);

  // Writing comes last: an error in any earlier step skips it, so the previous work file stays and
  // nothing is started. By now the outline and the selection are already on the map.
  hand_off::WriteAndStartActivator(env, location, hand_off::kSectionArgument,
                                   [&](hand_off::DocumentWriter& writer) {
                                     WriteSectionLines(writer, keys, *line,
                                                       regional);
                                   });
  return Ending::kClose;
}

// The closing steps: nothing here may fail the run.
void CloseRun(frmSelectByLine& dialog, platform::Env& env) {
  // Each step has its own try block, so a failure to restore the pointer does not keep the dialog
  // from closing.
  try {
    env.SetBusyPointer(false);
  } catch (const platform::RuntimeError&) {
  }
  try {
    dialog.Close();
  } catch (const platform::RuntimeError&) {
  }
}

}  // namespace

// Wraps Run so that a run-time error becomes a message and then the normal closing steps.
void RunSectionBuilder(hand_off::ActionContext& context,
                       const std::shared_ptr<host::IApplication>& application,
                       frmSelectByLine& dialog) {
  platform::Env& env = *context.env;
  Ending ending;
  try {
    ending = Run(env, context.location, application, dialog);
  } catch (const platform::RuntimeError& error) {
    // The number follows the description with no space between: "Overflow" with number 6 shows as
    // "Overflow(error number: 6)".
    env.ShowMessage(error.description() +
                    "(error number: " + std::to_string(error.number()) + ")");
    ending = Ending::kClose;
  }
  if (ending == Ending::kClose) CloseRun(dialog, env);
}

}  // namespace quarvik::section

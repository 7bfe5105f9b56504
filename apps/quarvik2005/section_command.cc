// SPDX-License-Identifier: MIT
// quarvik2005 section: the section-from-line command, its dialog filled from
// the options, then its Ok button.
#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "dialog_action.h"
#include "host/dialog.h"
#include "host/dialog_controls.h"
#include "library/classes.h"
#include "platform/diagnostics.h"
#include "platform/nearest_name.h"

namespace quarvik::cli {

namespace {

struct SectionOptions {
  std::string company;
  std::string job;
  std::string section;
  std::string layer;
  std::string distance;
  CLI::Option* company_option = nullptr;
  CLI::Option* job_option = nullptr;
  CLI::Option* section_option = nullptr;
  CLI::Option* layer_option = nullptr;
  CLI::Option* distance_option = nullptr;
};

// The entries of a layer list, joined for a warning.
std::string Joined(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) {
    list += (list.empty() ? "" : ", ") + item;
  }
  return list;
}

// Sets the dialog's controls from the options given (exactly as typed; the
// others keep their initial values), then presses Ok. A --layer that no
// entry has, or no --layer when the dialog chooses none, is warned of with
// the list's entries.
void FillAndPressOk(const GlobalOptions& global, const SectionOptions& options,
                    host::DialogModel& dialog) {
  SetTextIfGiven(dialog, options.company_option,
                 host::section_dialog::kCompanyBox, options.company);
  SetTextIfGiven(dialog, options.job_option, host::section_dialog::kJobBox,
                 options.job);
  SetTextIfGiven(dialog, options.section_option,
                 host::section_dialog::kSectionBox, options.section);
  SetTextIfGiven(dialog, options.distance_option,
                 host::section_dialog::kDistanceBox, options.distance);
  if (options.layer_option->count() > 0) {
    // The first entry of that text; none chosen when no entry has it.
    const std::vector<std::string> items =
        dialog.ListItems(host::section_dialog::kLayerList);
    int32_t chosen = -1;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == options.layer) {
        chosen = static_cast<int32_t>(i);
        break;
      }
    }
    dialog.SetListIndex(host::section_dialog::kLayerList, chosen);
    if (chosen < 0) {
      std::vector<std::string_view> names(items.begin(), items.end());
      platform::Diagnostic d;
      d.finding = platform::Finding::kNoSuchLayer;
      d.field = "section --layer";
      d.text = options.layer;
      d.detail = platform::NearestName(options.layer, names, 2,
                                       platform::LetterCase::kIgnored);
      d.list = Joined(items);
      PrintWarning(global, platform::DiagnosticText(d));
    }
  } else if (dialog.ListIndex(host::section_dialog::kLayerList) < 0) {
    platform::Diagnostic d;
    d.finding = platform::Finding::kNoLayerChosen;
    d.list = Joined(dialog.ListItems(host::section_dialog::kLayerList));
    PrintWarning(global, platform::DiagnosticText(d));
  }
  dialog.Click(host::section_dialog::kOkButton);
}

}  // namespace

void AddSectionCommand(CommandLine& cli) {
  auto options = std::make_shared<SectionOptions>();
  CLI::App* command = AddDialogCommand(
      cli, "section",
      "section from line: the selected line graphic, buffered, handed to "
      "Morvane",
      library::kProgIdExtSelectByLine,
      [options, &cli](host::DialogModel& dialog) {
        FillAndPressOk(cli.options(), *options, dialog);
      });
  // The defaults shown are the dialog's own initial values.
  options->company_option =
      command->add_option("--company", options->company, "company name")
          ->default_str("ArcGIS")
          ->check(Utf8Text());
  options->job_option = command->add_option("--job", options->job, "job name")
                            ->default_str("ArcGIS")
                            ->check(Utf8Text());
  options->section_option =
      command->add_option("--section", options->section, "section name")
          ->default_str("ArcGIS")
          ->check(Utf8Text());
  options->layer_option =
      command
          ->add_option("--layer", options->layer,
                       "the layer list entry to choose (default: none chosen)")
          ->check(Utf8Text());
  options->distance_option = command
                                 ->add_option("--distance", options->distance,
                                              "search distance in map units")
                                 ->default_str("100")
                                 ->check(Utf8Text());
}

}  // namespace quarvik::cli

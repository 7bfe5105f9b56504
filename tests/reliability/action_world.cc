// SPDX-License-Identifier: MIT
#include "action_world.h"

#include <fstream>

#include "hand_off/install.h"
#include "hand_off/write_sequence.h"
#include "host/host.h"
#include "hotlink/hotlink_action.h"
#include "map_host/map_session.h"
#include "section/frm_select_by_line.h"
#include "selection/frm_insert_selection.h"

namespace quarvik::testing {

// Sets up a sandboxed installation with three borings and a map kept as JSON text, and runs one of
// three actions on it with a chosen host call made to fail. The constructor writes the data once,
// and each Run loads a new session from the stored text, so changes to the loaded map end with the
// run. The work file stays on disk between runs, so a caller writes the previous document first,
// then runs, then reads the work file and the leftovers.
const char* ActionName(Action action) {
  switch (action) {
    case Action::kHotlink:
      return "Hotlink";
    case Action::kSection:
      return "Section";
    case Action::kSelection:
      return "Selection";
  }
  // Reached only by a value outside the enumeration. Without a default case the compiler can still
  // warn about an enumerator that was not handled.
  return "?";
}

std::string_view ActionArgument(Action action) {
  switch (action) {
    case Action::kHotlink:
      return hand_off::kHotlinkArgument;
    case Action::kSection:
      return hand_off::kSectionArgument;
    case Action::kSelection:
      return hand_off::kSelectionArgument;
  }
  return {};
}

ActionWorld::ActionWorld() {
  sandbox_.InstallActivator();
  const TempDir& dir_ = sandbox_.temp();
  std::string features;
  const char* points[] = {"[1000, 1000]", "[1050, 1080]", "[2000, 1000]"};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    // The separator goes before every feature but the first, so the array has no trailing comma.
    // For i = 1 this gives id 2 with C2, J2 and B2 at (1050, 1080).
    features += std::string(i ? ",\n" : "") +
                "{\"type\": \"Feature\", \"id\": " + n +
                ", \"properties\": {\"com\": \"C" + n + "\", \"job\": \"J" + n +
                "\", \"bor\": \"B" + n +
                "\"}, \"geometry\": {\"type\": \"Point\", \"coordinates\": " +
                points[i] + "}}";
  }
  dir_.WriteFile(
      "data/borings.geojson",
      "{\"type\": \"FeatureCollection\", \"features\": [" + features + "]}");
  dir_.WriteFile("data/Borings.lqp",
                 "DB=\"MorvaneDB\"\r\nFormPage=\"12\"\r\nFormRelation=\"3\"\r\n"
                 "SQLDetail=\"com='&COM' and job='&JOB' and bor='&BOR'\"\r\n");
  // The extent of 4000 by 3200 on a device of 1000 by 800 is 4 map units a pixel both ways. Map
  // point (1000, 1000) is therefore pixel (250, 550), as y runs down from the top: (800 - 550) * 4
  // = 1000. The selected line passes through the first boring.
  map_ =
      "{\"device\": {\"width\": 1000, \"height\": 800}, \"maps\": [{"
      "\"extent\": [0, 0, 4000, 3200], \"layers\": [{\"name\": \"Borings\", "
      "\"source\": \"data/borings.geojson\", \"selection\": [1, 2]}], "
      "\"graphics\": [{\"geometry\": \"LINESTRING (900 1000, 1100 1000)\", "
      "\"selected\": true}]}]}";
}

void ActionWorld::WritePrevious() const {
  // Binary mode keeps the "\r\n" pairs as they are, which the byte comparison with
  // kPreviousDocument needs. Opening truncates what an earlier run left.
  std::ofstream out(sandbox_.NativeWorkFile(), std::ios::binary);
  out << kPreviousDocument;
}

std::string ActionWorld::WorkFileBytes() const {
  return TempDir::ReadFile(sandbox_.NativeWorkFile());
}

std::vector<std::string> ActionWorld::Leftovers() const {
  std::vector<std::string> names = sandbox_.WorkFolderEntries();
  std::erase(names, "Quarvik2005.shl");
  return names;
}

void ActionWorld::Run(Action action, platform::Env& env,
                      const std::shared_ptr<HostFaults>& faults,
                      int fail_at) const {
  const auto session = map_host::MapSession::LoadFromText(
      map_, sandbox_.temp().path().string(), "map.json");
  // Zero disarms the plan, so the calls below that only prepare the hotlink's target cannot fail.
  faults->FailAt(0);
  const std::shared_ptr<host::IApplication> application =
      WrapApplication(session->Application(), faults);
  hand_off::ActionContext context{&env, sandbox_.Location()};

  switch (action) {
    case Action::kHotlink: {
      // What the tool holds from its creation on, before any press.
      hotlink::HotlinkTarget target;
      // The target comes from the wrapped application, so later calls on its document and map are
      // counted too.
      target.document =
          host::QueryHost<host::IMxDocument>(application->Document());
      target.map = target.document->FocusMap();
      faults->FailAt(fail_at);
      // Pixel (235, 535) moved by the press offset is map point (1000 1000).
      hotlink::OnMouseDown(context, application, target, 1, 0, 235, 535);
      break;
    }
    case Action::kSection: {
      // Armed before the dialog exists, so host calls made while it is given the application and
      // shown count as the action's.
      faults->FailAt(fail_at);
      section::frmSelectByLine dialog(context);
      dialog.SetApplication(application);
      dialog.Show();
      // A list that failed to fill has no entry to choose.
      if (!dialog.ListItems(section::kLayerList).empty()) {
        dialog.SetListIndex(section::kLayerList, 0);
      }
      dialog.Click(section::kOkButton);
      break;
    }
    case Action::kSelection: {
      faults->FailAt(fail_at);
      selection::frmInsertSelection dialog(context);
      dialog.SetApplication(application);
      dialog.Show();
      dialog.Click(selection::kSaveButton);
      break;
    }
  }
}

}  // namespace quarvik::testing

// SPDX-License-Identifier: MIT
// One host session, as the desktop GIS runs an action of the library:
//
//   1. the platform (store, regional settings) and the map document;
//   2. the library, given the platform; the extension created by its
//      programmatic identifier, started, its state set (--extension-state,
//      default 1) and made the application's loaded extension;
//   3. the item created by its programmatic identifier; OnCreate with the
//      map's application; Enabled (a disabled item ends the session, exit
//      status 3); OnClick;
//   4. the action's own step (the press, or the dialog's controls and
//      button), given an ActionContext;
//   5. the outcome printed (words or --json), the map written back with
//      --save, every object released before the library is unloaded.
//
// An action subcommand checks its own options, then calls RunAction:
//
//   int RunHotlink(const GlobalOptions& options, int x, int y, int button) {
//     return RunAction(options, library::kProgIdExtMorvaneHotlink,
//                      [&](ActionContext& session) {
//       session.ItemAs<library::ITool>()->OnMouseDown(button, 0, x, y);
//     });
//   }
//
// A run-time error escaping from any member (steps 2 to 4) is a member
// failing back to the host: it is printed with its number and description
// and gives exit status 1. BadInput before the session starts gives 2 with
// nothing written.
#ifndef QUARVIK_APPS_QUARVIK2005_ACTION_SESSION_H_
#define QUARVIK_APPS_QUARVIK2005_ACTION_SESSION_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/component_loader.h"
#include "client/install_diagnosis.h"
#include "command_line.h"
#include "host/component.h"
#include "host/host.h"
#include "map_host/map_session.h"
#include "platform/env.h"

namespace quarvik::cli {

class HostPlatform;

// What an action's own step works with.
class ActionContext {
 public:
  // The item the session created, after its OnClick.
  const host::ComPtr<host::IUnknown>& item() const { return item_; }
  // The item as interface T; raises error 13 when it does not offer it.
  template <class T>
  host::ComPtr<T> ItemAs() const {
    host::ComPtr<T> result = host::QueryInterface<T>(item_);
    if (!result) ThrowMissingInterface(T::kIid);
    return result;
  }
  map_host::MapSession& map() const { return map_; }
  platform::Env& env() const;
  const platform::RegionalSettings& regional() const;

  // Made by RunAction.
  ActionContext(host::ComPtr<host::IUnknown> item, map_host::MapSession& map,
                HostPlatform& platform)
      : item_(std::move(item)), map_(map), platform_(platform) {}

 private:
  [[noreturn]] static void ThrowMissingInterface(std::string_view iid);

  host::ComPtr<host::IUnknown> item_;
  map_host::MapSession& map_;
  HostPlatform& platform_;
};

// A member failure: the run-time error that reached the host.
struct MemberFailure {
  std::string member;  // "Quarvik2005ArcGIS.clsExtSelectByLine: OnCreate"
  int32_t number = 0;
  std::string source;
  std::string description;
};

// How a session ended.
struct ActionOutcome {
  int exit_status = kExitNotHandedOff;
  std::vector<std::string> messages;     // message boxes, in order
  std::string status;                    // final text of status-bar pane 0
  bool enabled = false;                  // the item reported Enabled
  std::optional<std::string> argument;   // the activator's argument
  std::optional<std::string> work_file;  // as the library built it
  // The section: the features selected in the focus map afterwards.
  std::optional<int64_t> selected;
  std::optional<MemberFailure> failure;
};

using ActionStep = std::function<void(ActionContext&)>;

// Runs one session for the item `item_prog_id` (see above), prints its
// outcome and returns the exit status. `outcome` (optional) receives it.
// Raises BadInput for bad input found before anything was written.
int RunAction(const GlobalOptions& options, std::string_view item_prog_id,
              const ActionStep& after_click, ActionOutcome* outcome = nullptr);

// The map document the options name: --map, else $QUARVIK2005_MAP; raises
// BadInput when there is none.
std::string ChosenMapPath(const GlobalOptions& options);

// A path text of the system as shown to the user (both hosts show them so).
using client::ShownPath;

// Whether a command needs a map document (an action does) or may run on an
// empty one.
enum class MapNeed { kRequired, kOptional };

// Which warnings a command prints when it loads the map: those known
// without opening the layers' data (an action, whose layers open when it
// first needs them and which prints theirs after: PrintNewWarnings), or
// every layer's, every layer opened (a command that shows every layer).
enum class LoadedWarnings { kWithoutData, kEveryLayer };

// Loads the map document the options name (an empty map when none is named
// and `need` allows it) and prints its warnings unless quiet. Raises
// BadInput.
std::unique_ptr<map_host::MapSession> LoadMapDocument(
    const GlobalOptions& options, MapNeed need = MapNeed::kRequired,
    LoadedWarnings warnings = LoadedWarnings::kWithoutData);

// Prints the warnings `map` met since its last were printed: the layers
// opened since, a layer a search left out. Unless quiet, as at load.
void PrintNewWarnings(const GlobalOptions& options, map_host::MapSession& map);

// The session steps 1 and 2 on their own, for commands that work with the
// library's objects but run no action (items). Members fail by raising.
class HostSession {
 public:
  // Raises BadInput for a store, map or library that cannot be used. Prints
  // the map document's warnings.
  explicit HostSession(const GlobalOptions& options,
                       MapNeed need = MapNeed::kRequired);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Creates the extension, starts it, sets its state through its
  // configuration (when it offers one) and makes it the application's
  // loaded extension. Member failures raise.
  void StartExtension();
  HostPlatform& platform() { return *platform_; }
  map_host::MapSession& map() { return *map_; }
  client::ComponentLoader& loader() { return *loader_; }
  const GlobalOptions& options() const { return options_; }
  // Writes the map back when --save was given.
  void SaveMap();
  // Releases the extension (call before the objects' library may go).
  void ReleaseObjects();

 private:
  GlobalOptions options_;
  std::unique_ptr<HostPlatform> platform_;
  std::unique_ptr<map_host::MapSession> map_;
  std::unique_ptr<client::ComponentLoader> loader_;
  host::ComPtr<host::IUnknown> extension_;
};

// A member failure from the error it raised.
MemberFailure FailureOf(std::string member, const std::exception& error);

// Prints a member failure as one line on standard error.
void PrintFailure(const MemberFailure& failure);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_ACTION_SESSION_H_

// items: the toolbar's and the menu's items as the host would lay them out:
// each position with the identifier the bar gives it and, for items whose
// class the library has, the command's caption and enabled state.
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "action_session.h"
#include "commands.h"
#include "component_loader.h"
#include "host/host.h"
#include "json_output.h"
#include "library/classes.h"
#include "library/interfaces.h"
#include "platform/error.h"

namespace quarvik::cli {
namespace {

// The host's item definition: it keeps the identifier it is given.
class ItemDef : public host::IItemDef {
 public:
  void SetId(std::string_view prog_id) override { id_ = prog_id; }
  const std::string& id() const { return id_; }

 private:
  std::string id_;
};

struct Item {
  int32_t position = 0;
  std::string id;  // "" when the bar left the definition untouched
  std::optional<std::string> caption;
  std::optional<bool> enabled;
};

struct Bar {
  std::string kind;  // "toolbar" or "menu"
  std::string prog_id;
  std::string name;
  std::string caption;
  std::vector<Item> items;
};

// The bar's answers, whichever of the two bar interfaces it offers.
template <class BarDef>
Bar ReadBar(std::string kind, std::string_view prog_id, BarDef& bar,
            std::string& member) {
  Bar result{std::move(kind), std::string(prog_id), {}, {}, {}};
  member = result.prog_id + ": Name";
  result.name = bar.Name();
  member = result.prog_id + ": Caption";
  result.caption = bar.Caption();
  member = result.prog_id + ": ItemCount";
  const int32_t count = bar.ItemCount();
  for (int32_t pos = 0; pos < count; ++pos) {
    ItemDef item_def;
    member = result.prog_id + ": GetItemInfo";
    bar.GetItemInfo(pos, item_def);
    result.items.push_back({pos, item_def.id(), std::nullopt, std::nullopt});
  }
  return result;
}

// Creates the bar of `prog_id` and reads it through its bar interface.
template <class BarDef>
Bar CreateBar(HostSession& host, const char* kind, std::string_view prog_id,
              std::string& member) {
  member = std::string(prog_id) + ": creation";
  auto bar = host::QueryInterface<BarDef>(host.loader().Create(prog_id));
  if (!bar) {
    throw platform::RuntimeError(platform::kTypeMismatch, "quarvik2005",
                                 std::string("the ") + kind +
                                     " does not offer " +
                                     std::string(BarDef::kIid));
  }
  return ReadBar(kind, prog_id, *bar, member);
}

// Fills caption and enabled state of each item whose class the library
// has; one command object per identifier, as the host keeps them.
void DescribeItems(HostSession& host, std::vector<Bar>& bars,
                   std::string& member) {
  std::map<std::string, host::ComPtr<library::ICommand>> commands;
  for (Bar& bar : bars) {
    for (Item& item : bar.items) {
      if (item.id.empty()) continue;
      auto found = commands.find(item.id);
      if (found == commands.end()) {
        member = item.id + ": creation";
        auto command = host::QueryInterface<library::ICommand>(
            host.loader().TryCreate(item.id));
        if (command) {
          member = item.id + ": OnCreate";
          command->OnCreate(host.map().Application());
        }
        found = commands.emplace(item.id, command).first;
      }
      if (!found->second) continue;
      member = item.id + ": Caption";
      item.caption = found->second->Caption();
      member = item.id + ": Enabled";
      item.enabled = found->second->Enabled();
    }
  }
}

nlohmann::ordered_json BarJson(const Bar& bar) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const Item& item : bar.items) {
    items.push_back({
        {"position", item.position},
        {"id", item.id},
        {"caption",
         item.caption ? nlohmann::ordered_json(*item.caption) : nullptr},
        {"enabled",
         item.enabled ? nlohmann::ordered_json(*item.enabled) : nullptr},
    });
  }
  return {{"id", bar.prog_id},
          {"name", bar.name},
          {"caption", bar.caption},
          {"items", items}};
}

void PrintBars(const GlobalOptions& options, const std::vector<Bar>& bars) {
  if (options.json) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Bar& bar : bars) object[bar.kind] = BarJson(bar);
    PrintJsonLine(object);
    return;
  }
  for (const Bar& bar : bars) {
    std::cout << bar.kind << ": " << bar.caption << " (" << bar.prog_id
              << ")\n";
    for (const Item& item : bar.items) {
      std::cout << "  " << item.position << ' '
                << (item.id.empty() ? "(no item)" : item.id);
      if (item.caption) {
        std::cout << ": " << *item.caption << ", "
                  << (*item.enabled ? "enabled" : "disabled");
      } else if (!item.id.empty()) {
        std::cout << ": not in the library";
      }
      std::cout << '\n';
    }
  }
  std::cout.flush();
}

int RunItems(const GlobalOptions& options, const std::string& icons_folder) {
  if (!icons_folder.empty()) {
    throw BadInput("items --icons " + icons_folder +
                   ": the library has no pictures to write yet");
  }
  HostSession host(options, MapNeed::kOptional);
  std::vector<Bar> bars;
  std::string member =
      std::string(library::kProgIdMorvaneExt) + ": Startup and State";
  try {
    host.StartExtension();
    bars.push_back(CreateBar<library::IToolBarDef>(
        host, "toolbar", library::kProgIdExtToolBar, member));
    bars.push_back(CreateBar<library::IMenuDef>(
        host, "menu", library::kProgIdExtMenuBar, member));
    DescribeItems(host, bars, member);
  } catch (const BadInput&) {
    throw;
  } catch (const std::exception& error) {
    host.ReleaseObjects();
    PrintFailure(FailureOf(member, error));
    return kExitMemberFailed;
  }
  host.ReleaseObjects();
  PrintBars(options, bars);
  return kExitSuccess;
}

}  // namespace

void AddItemsCommand(CommandLine& cli) {
  auto icons = std::make_shared<std::string>();
  CLI::App* items =
      cli.Add("items", "toolbar and menu items: identifier, caption, enabled",
              [&cli, icons] { return RunItems(cli.options(), *icons); });
  items->add_option("--icons", *icons,
                    "write the four pictures into this folder as .bmp/.cur");
}

}  // namespace quarvik::cli

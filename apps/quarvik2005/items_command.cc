// SPDX-License-Identifier: MIT
// items: the toolbar's and the menu's items as the host would lay them out:
// each position with the identifier the bar gives it and, for items whose
// class the library has, the command's caption and enabled state. With
// --icons DIR, also each command's Bitmap and the tool's Cursor, written
// into DIR as the .bmp and .cur files the library gives.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "action_session.h"
#include "client/component_library.h"
#include "commands.h"
#include "host/host.h"
#include "json_output.h"
#include "library/classes.h"
#include "library/interfaces.h"
#include "platform/error.h"
#include "platform/text.h"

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
  // With --icons: the files of the command's Bitmap and the tool's Cursor.
  std::optional<std::string> bitmap;
  std::optional<std::string> cursor;
};

// The pictures to write: file path to bytes.
using IconFiles = std::map<std::string, std::string>;

// A file name from the picture's key, when the key is a plain name;
// otherwise one from its handle.
std::string IconFileName(const client::PictureFile& picture, int32_t handle) {
  const bool plain =
      !picture.key.empty() && picture.key.size() <= 64 &&
      picture.key.find_first_not_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") ==
          std::string::npos;
  return (plain ? picture.key : "picture-" + std::to_string(handle)) +
         (picture.cursor ? ".cur" : ".bmp");
}

// The picture of `handle` as a file in `folder`, noted in `files`; its path.
std::string TakeIcon(client::ComponentLibrary& library, int32_t handle,
                     const std::string& folder, IconFiles& files) {
  std::optional<client::PictureFile> picture = library.PictureOf(handle);
  if (!picture) {
    throw platform::RuntimeError(platform::kInvalidProcedureCall, "quarvik2005",
                                 "the library " + library.path() +
                                     " has no picture of handle " +
                                     std::to_string(handle));
  }
  const std::string path =
      (std::filesystem::path(folder) / IconFileName(*picture, handle)).string();
  files.emplace(path, std::move(picture->bytes));
  return path;
}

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
    Item item;
    item.position = pos;
    item.id = item_def.id();
    result.items.push_back(std::move(item));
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
// has, and with an icons folder its pictures; one command object per
// identifier, as the host keeps them.
void DescribeItems(HostSession& host, std::vector<Bar>& bars,
                   const std::string& icons_folder, IconFiles& icons,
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
      if (icons_folder.empty()) continue;
      client::ComponentLibrary& library = host.loader().LibraryFor(item.id);
      member = item.id + ": Bitmap";
      item.bitmap =
          TakeIcon(library, found->second->Bitmap(), icons_folder, icons);
      if (auto tool = host::QueryInterface<library::ITool>(found->second)) {
        member = item.id + ": Cursor";
        item.cursor = TakeIcon(library, tool->Cursor(), icons_folder, icons);
      }
    }
  }
}

// Refuses an --icons path that names something other than a folder, before
// anything runs.
void CheckIconsFolder(const std::string& folder) {
  std::error_code error;
  if (std::filesystem::exists(folder, error) &&
      !std::filesystem::is_directory(folder, error)) {
    throw BadInput("--icons " + platform::CutInput(folder) +
                   ": is not a folder");
  }
}

// Makes the folder when missing and writes each picture file into it; false
// (after an error line) when that fails.
bool WriteIcons(const std::string& folder, const IconFiles& icons) {
  if (folder.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    PrintError("--icons " + platform::CutInput(folder) +
               ": the folder cannot be made: " + error.message());
    return false;
  }
  for (const auto& [path, bytes] : icons) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      PrintError("--icons: " + platform::CutInput(path) + " cannot be written");
      return false;
    }
  }
  return true;
}

nlohmann::ordered_json OptionalJson(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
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
        {"bitmap", OptionalJson(item.bitmap)},
        {"cursor", OptionalJson(item.cursor)},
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
      if (item.bitmap) {
        std::cout << "    bitmap: " << platform::CutInput(*item.bitmap) << '\n';
      }
      if (item.cursor) {
        std::cout << "    cursor: " << platform::CutInput(*item.cursor) << '\n';
      }
    }
  }
  std::cout.flush();
}

int RunItems(const GlobalOptions& options, const std::string& icons_folder) {
  if (!icons_folder.empty()) CheckIconsFolder(icons_folder);
  HostSession host(options, MapNeed::kOptional);
  IconFiles icons;
  std::vector<Bar> bars;
  std::string member =
      std::string(library::kProgIdMorvaneExt) + ": Startup and State";
  try {
    host.StartExtension();
    bars.push_back(CreateBar<library::IToolBarDef>(
        host, "toolbar", library::kProgIdExtToolBar, member));
    bars.push_back(CreateBar<library::IMenuDef>(
        host, "menu", library::kProgIdExtMenuBar, member));
    DescribeItems(host, bars, icons_folder, icons, member);
  } catch (const BadInput&) {
    throw;
  } catch (const client::LoadError&) {
    throw;
  } catch (const std::exception& error) {
    host.ReleaseObjects();
    PrintFailure(FailureOf(member, error));
    return kExitMemberFailed;
  }
  host.ReleaseObjects();
  PrintNewWarnings(options, host.map());
  if (!WriteIcons(icons_folder, icons)) return kExitBadInput;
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
                    "write the items' pictures into this folder (made when "
                    "missing) as .bmp and .cur files");
}

}  // namespace quarvik::cli

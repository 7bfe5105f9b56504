// SPDX-License-Identifier: MIT
// Map documents whose layers name databases and VRT files: the input is a
// map document followed by files for its folder, each after a line
// "%%% NAME" (VRT files, GeoJSON, layer parameter files, ...); "@SERVER@"
// in any of them is the watching listener's address and "@DIR@" the
// folder. The document is loaded as a stranger's map (no --allow-network),
// every layer opened and a hotlink pressed on it. Properties: no request
// reaches the listener (GDAL's proxy, so any URL counts) and no connection
// or lookup leaves the process outside libpq; every connection GDAL asks
// libpq for, read by libpq's own parser, carries bounds a map cannot lift
// (a connect timeout that keeps all its hosts within the budget, the
// statement timeout last in its options); the press leaves at most one
// message and nothing in Work; no hang (database sources fail at once:
// libpq's connections are refused, see network_watch.h).
#include <libpq-fe.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "action_sandbox.h"
#include "fuzz_support.h"
#include "host/host.h"
#include "hotlink/hotlink_action.h"
#include "map_host/connection.h"
#include "map_host/map_session.h"
#include "network_watch.h"

namespace {

using quarvik::map_host::MapDocumentError;
using quarvik::map_host::MapSession;

constexpr std::string_view kFileMark = "\n%%% ";

void ReplaceAll(std::string* text, std::string_view from,
                const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// A file name of the folder's own: letters, digits, '.', '_' and '-', not
// starting with '.'.
std::string FileName(std::string_view line) {
  std::string name;
  for (const char c : line) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                       c == '-';
    if (plain && !(name.empty() && c == '.')) name += c;
  }
  return name.substr(0, 64);
}

// Writes the files that follow the document into `folder` and gives back
// the document.
std::string Unpack(std::string text, const std::string& folder) {
  ReplaceAll(&text, "@SERVER@", quarvik::fuzz::ListenerUrl());
  ReplaceAll(&text, "@DIR@", folder);
  size_t mark = text.find(kFileMark);
  const std::string document = text.substr(0, mark);
  while (mark != std::string::npos) {
    const size_t name_begin = mark + kFileMark.size();
    const size_t name_end = text.find('\n', name_begin);
    const size_t next = name_end == std::string::npos
                            ? name_end
                            : text.find(kFileMark, name_end);
    if (name_end == std::string::npos) break;
    const std::string name = FileName(
        std::string_view(text).substr(name_begin, name_end - name_begin));
    if (!name.empty()) {
      quarvik::fuzz::WriteFile(
          folder + "/" + name,
          text.substr(name_end + 1, next == std::string::npos
                                        ? std::string::npos
                                        : next - name_end - 1));
    }
    mark = next;
  }
  return document;
}

// libpq's reading of an integer option: blanks around an optional sign and
// digits; anything else fails the connection.
bool LibpqInteger(const char* text, long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtol(text, &end, 10);
  if (end == text || errno != 0) return false;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  return *end == '\0';
}

int ListLength(const char* list) {
  if (list == nullptr || *list == '\0') return 0;
  int count = 1;
  for (const char* c = list; *c != '\0'; ++c) count += *c == ',';
  return count;
}

// The value the server options give `name` last ("" when none): the text
// after the last "name=" (in any letter case) up to a blank.
std::string LastSetting(std::string_view options, std::string_view name) {
  std::string folded(options);
  for (char& c : folded) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::string key = std::string(name) + "=";
  const size_t at = folded.rfind(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  const size_t end = options.find_first_of(" \t\n\r", from);
  return std::string(options.substr(from, end == std::string_view::npos
                                              ? std::string_view::npos
                                              : end - from));
}

// The bounds of one connection as libpq reads it.
void CheckBounds(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (options == nullptr) {
    PQfreemem(error);
    return;  // libpq refuses it: nothing is opened
  }
  const char* timeout = nullptr;
  const char* server_options = nullptr;
  int hosts = 1;
  for (PQconninfoOption* option = options; option->keyword != nullptr;
       ++option) {
    const std::string_view keyword = option->keyword;
    if (keyword == "connect_timeout") timeout = option->val;
    if (keyword == "options") server_options = option->val;
    if (keyword == "host" || keyword == "hostaddr") {
      hosts = std::max(hosts, ListLength(option->val));
    }
  }
  const std::string shown = "\n  libpq was given: " + conninfo;
  long seconds = 0;
  const bool bounded =
      timeout != nullptr && *timeout != '\0' && LibpqInteger(timeout, &seconds);
  // libpq waits for ever for 0 or less, and at least 2 s for 1.
  QUARVIK_FUZZ_CHECK(
      bounded && seconds > 0 &&
          hosts * std::max(seconds, 2L) <=
              quarvik::map_host::kConnectBudgetSeconds,
      "a database connection without a bounded connect timeout" + shown);
  // The server takes a setting's last value (its names in any case), so
  // ours must be the last statement timeout the options give, whatever
  // follows it (such as jit=off).
  QUARVIK_FUZZ_CHECK(
      server_options != nullptr &&
          LastSetting(server_options, "statement_timeout") ==
              std::to_string(quarvik::map_host::kStatementTimeoutSeconds *
                             1000),
      "a database connection without its statement timeout" + shown);
  PQconninfoFree(options);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quarvik::fuzz::QuietGdal();
  quarvik::fuzz::WatchNetwork();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quarvik::fuzz::ActionSandbox sandbox;
  const std::string folder = quarvik::fuzz::ScratchFolder() + "/src";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  const std::string document =
      Unpack(std::string(reinterpret_cast<const char*>(data), size), folder);
  quarvik::fuzz::TakeNetworkCounts();

  sandbox.Reset();
  {
    std::unique_ptr<MapSession> session;
    try {
      quarvik::map_host::MapLoadOptions options;
      // The watch's own check: with QUARVIK_FUZZ_ALLOW_NETWORK set, the
      // seeds that fetch fail the run (their requests are seen).
      options.allow_network =
          std::getenv("QUARVIK_FUZZ_ALLOW_NETWORK") != nullptr;
      session = MapSession::LoadFromText(document, folder, "map.json", options);
    } catch (const MapDocumentError&) {
    }
    if (session) {
      session->Warnings();  // opens every layer
      session->Describe();
      const std::shared_ptr<quarvik::host::IApplication> application =
          session->Application();
      quarvik::hotlink::HotlinkTarget target;
      target.document = quarvik::host::QueryHost<quarvik::host::IMxDocument>(
          application->Document());
      if (target.document) target.map = target.document->FocusMap();
      if (target.map) {
        quarvik::hotlink::OnMouseDown(sandbox.context(), application, target, 1,
                                      0, 485, 385);
        sandbox.CheckOutcome("Kalvex", /*well_formed=*/false);
      }
    }
  }

  const quarvik::fuzz::NetworkCounts counts =
      quarvik::fuzz::TakeNetworkCounts();
  QUARVIK_FUZZ_CHECK(counts.requests == 0,
                     std::to_string(counts.requests) +
                         " request(s) sent without --allow-network");
  QUARVIK_FUZZ_CHECK(counts.outgoing == 0,
                     std::to_string(counts.outgoing) +
                         " connection(s) or lookup(s) outside a database "
                         "source");
  for (const std::string& conninfo : counts.connections) CheckBounds(conninfo);
  return 0;
}

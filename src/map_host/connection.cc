// SPDX-License-Identifier: MIT
#include "map_host/connection.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text.h"

namespace quarvik::map_host {
namespace {

constexpr std::string_view kPrefix = "PG:";

using platform::SameTextIgnoringCase;
using platform::StartsWithIgnoringCase;

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

// One setting of a connection string: where its value stands in the whole
// string and what it says once quotes and escapes are taken away.
struct Setting {
  std::string key;
  size_t value_begin = 0;
  size_t value_end = 0;
  std::string value;
};

bool IsUri(std::string_view body) {
  return StartsWithIgnoringCase(body, "postgresql://") ||
         StartsWithIgnoringCase(body, "postgres://");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      decoded +=
          static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The settings of a "key=value key='value'" string as the client library
// reads it; `offset` is where `body` begins in the whole string.
std::vector<Setting> KeywordSettings(std::string_view body, size_t offset) {
  std::vector<Setting> settings;
  size_t i = 0;
  while (i < body.size()) {
    while (i < body.size() && IsBlank(body[i])) ++i;
    if (i >= body.size()) break;
    Setting setting;
    while (i < body.size() && body[i] != '=' && !IsBlank(body[i])) {
      setting.key += body[i++];
    }
    while (i < body.size() && IsBlank(body[i])) ++i;
    if (i >= body.size() || body[i] != '=') break;  // not a setting any more
    ++i;
    while (i < body.size() && IsBlank(body[i])) ++i;
    setting.value_begin = offset + i;
    if (i < body.size() && body[i] == '\'') {
      ++i;
      while (i < body.size() && body[i] != '\'') {
        if (body[i] == '\\' && i + 1 < body.size()) ++i;
        setting.value += body[i++];
      }
      if (i < body.size()) ++i;  // the closing quote
    } else {
      while (i < body.size() && !IsBlank(body[i])) {
        if (body[i] == '\\' && i + 1 < body.size()) ++i;
        setting.value += body[i++];
      }
    }
    setting.value_end = offset + i;
    settings.push_back(std::move(setting));
  }
  return settings;
}

// The password of a URI's user information, and its query settings; the
// password is given the key "password" like the query's.
std::vector<Setting> UriSettings(std::string_view body, size_t offset) {
  std::vector<Setting> settings;
  const size_t authority = body.find("://") + 3;
  size_t authority_end = body.find_first_of("/?", authority);
  if (authority_end == std::string_view::npos) authority_end = body.size();
  const size_t at = body.rfind('@', authority_end);
  if (at != std::string_view::npos && at >= authority) {
    const size_t colon = body.find(':', authority);
    if (colon != std::string_view::npos && colon < at) {
      Setting setting;
      setting.key = "password";
      setting.value_begin = offset + colon + 1;
      setting.value_end = offset + at;
      setting.value = PercentDecoded(body.substr(colon + 1, at - colon - 1));
      settings.push_back(std::move(setting));
    }
  }
  const size_t query = body.find('?', authority);
  if (query == std::string_view::npos) return settings;
  size_t i = query + 1;
  while (i <= body.size()) {
    size_t end = body.find('&', i);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(i, end - i);
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos) {
      Setting setting;
      setting.key = pair.substr(0, equals);
      setting.value_begin = offset + i + equals + 1;
      setting.value_end = offset + end;
      setting.value = PercentDecoded(pair.substr(equals + 1));
      settings.push_back(std::move(setting));
    }
    i = end + 1;
  }
  return settings;
}

std::vector<Setting> SettingsOf(std::string_view connection) {
  if (!IsDatabaseConnection(connection)) return {};
  const std::string_view body = connection.substr(kPrefix.size());
  return IsUri(body) ? UriSettings(body, kPrefix.size())
                     : KeywordSettings(body, kPrefix.size());
}

// Whether the service `name` sets a connect timeout in the service files
// the client library reads: the user's ($PGSERVICEFILE, else
// ~/.pg_service.conf) and the system's ($PGSYSCONFDIR/pg_service.conf, else
// Debian's /etc/postgresql-common/pg_service.conf).
bool ServiceSetsTimeout(const std::string& name) {
  std::vector<std::string> files;
  if (const char* user = std::getenv("PGSERVICEFILE"); user && *user) {
    files.emplace_back(user);
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    files.push_back(std::string(home) + "/.pg_service.conf");
  }
  if (const char* system = std::getenv("PGSYSCONFDIR"); system && *system) {
    files.push_back(std::string(system) + "/pg_service.conf");
  } else {
    files.emplace_back("/etc/postgresql-common/pg_service.conf");
  }
  for (const std::string& file : files) {
    std::ifstream in(file);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      const size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line[start] == '#') continue;
      const size_t end = line.find_last_not_of(" \t\r");
      const std::string_view text(line.data() + start, end - start + 1);
      if (text.front() == '[') {
        // The first file that names the service is the one used.
        if (inside) return false;
        inside = text == "[" + name + "]";
        continue;
      }
      if (inside && StartsWithIgnoringCase(text, "connect_timeout") &&
          text.find('=') != std::string_view::npos) {
        return true;
      }
    }
    if (inside) return false;
  }
  return false;
}

}  // namespace

bool IsDatabaseConnection(std::string_view source) {
  return StartsWithIgnoringCase(source, kPrefix);
}

int HostCount(std::string_view connection) {
  if (!IsDatabaseConnection(connection)) return 1;
  const std::string_view body = connection.substr(kPrefix.size());
  const auto entries = [](std::string_view list) {
    return list.empty() ? 1
                        : 1 + static_cast<int>(
                                  std::count(list.begin(), list.end(), ','));
  };
  int hosts = 1;
  if (IsUri(body)) {
    const size_t authority = body.find("://") + 3;
    size_t end = body.find_first_of("/?", authority);
    if (end == std::string_view::npos) end = body.size();
    hosts = entries(body.substr(authority, end - authority));
  }
  for (const Setting& setting : SettingsOf(connection)) {
    if (SameTextIgnoringCase(setting.key, "host") ||
        SameTextIgnoringCase(setting.key, "hostaddr")) {
      hosts = std::max(hosts, entries(setting.value));
    }
  }
  return hosts;
}

namespace {

// The connect timeout each host is given.
int HostTimeoutSeconds(int hosts) {
  return std::clamp(kConnectBudgetSeconds / std::max(hosts, 1), 2,
                    kConnectTimeoutSeconds);
}

// A positive whole number of seconds no larger than `limit`.
bool IsTimeoutWithin(const std::string& value, int limit) {
  if (value.empty() || value.size() > 9) return false;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
  }
  const int seconds = std::stoi(value);
  return seconds > 0 && seconds <= limit;
}

std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

std::string KeywordQuoted(std::string_view value) {
  const bool plain =
      !value.empty() && std::none_of(value.begin(), value.end(), [](char c) {
        return IsBlank(c) || c == '\'' || c == '\\';
      });
  if (plain) return std::string(value);
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// A value left open at the end of a keyword string would take in what is
// added after it: after "dbname=" the client library reads the next word as
// the value, and a trailing backslash escapes the blank that follows. At the
// very end it reads them as an empty value and no escape, so that is what
// is written before anything is added.
void CloseOpenValue(std::string& text) {
  const std::vector<Setting> settings = SettingsOf(text);
  if (settings.empty()) return;
  const Setting& last = settings.back();
  if (last.value_end != text.size()) return;
  if (last.value_begin == last.value_end) {
    text += "''";
    return;
  }
  if (text[last.value_begin] == '\'') return;  // quoted, closed or not
  size_t backslashes = 0;
  while (backslashes < last.value_end - last.value_begin &&
         text[text.size() - 1 - backslashes] == '\\') {
    ++backslashes;
  }
  if (backslashes % 2 == 1) text.pop_back();
}

}  // namespace

std::string WithDatabaseBounds(std::string_view connection) {
  std::string result(connection);
  if (!IsDatabaseConnection(connection)) return result;
  const int host_timeout = HostTimeoutSeconds(HostCount(connection));
  bool user_timeout = false;
  if (const char* environment = std::getenv("PGCONNECT_TIMEOUT");
      environment != nullptr && *environment != '\0') {
    user_timeout = true;
  }
  bool own_timeout_kept = false;
  std::string options;
  for (const Setting& setting : SettingsOf(connection)) {
    if (SameTextIgnoringCase(setting.key, "connect_timeout")) {
      // The map's own, kept only when it is no looser than the bound; the
      // last one given wins, so a looser one is outvoted below.
      own_timeout_kept = IsTimeoutWithin(setting.value, host_timeout);
      user_timeout = false;
    } else if (SameTextIgnoringCase(setting.key, "service") &&
               ServiceSetsTimeout(setting.value)) {
      user_timeout = true;
    } else if (SameTextIgnoringCase(setting.key, "options")) {
      options = setting.value;
    }
  }
  std::vector<std::pair<std::string, std::string>> added;
  if (!own_timeout_kept && !user_timeout) {
    added.emplace_back("connect_timeout", std::to_string(host_timeout));
  }
  // After the string's own options: the last setting of a parameter wins.
  // The server's JIT compiler is off: compiling a long condition (a batch
  // of thousands of id runs) took minutes without ever looking at the
  // statement timeout.
  added.emplace_back(
      "options",
      (options.empty() ? "" : options + " ") + "-c statement_timeout=" +
          std::to_string(kStatementTimeoutSeconds * 1000) + " -c jit=off");
  const std::string_view body = connection.substr(kPrefix.size());
  if (IsUri(body)) {
    const size_t authority = body.find("://") + 3;
    bool query = body.find('?', authority) != std::string_view::npos;
    for (const auto& [key, value] : added) {
      result += query ? '&' : '?';
      query = true;
      result += key + "=" + PercentEncoded(value);
    }
  } else {
    CloseOpenValue(result);
    for (const auto& [key, value] : added) {
      if (!result.empty() && !IsBlank(result.back())) result += ' ';
      result += key + "=" + KeywordQuoted(value);
    }
  }
  return result;
}

std::string WithoutPasswords(std::string text, std::string_view connection) {
  text = platform::MaskPasswords(text);
  if (!IsDatabaseConnection(connection)) return text;
  // Then each password as written and as meant.
  std::vector<std::string> secrets;
  for (const Setting& setting : SettingsOf(connection)) {
    if (!SameTextIgnoringCase(setting.key, "password")) continue;
    secrets.emplace_back(connection.substr(
        setting.value_begin, setting.value_end - setting.value_begin));
    secrets.push_back(setting.value);
  }
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    const std::string_view replacement = platform::kHiddenPassword;
    for (size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + replacement.size())) {
      text.replace(at, secret.size(), replacement);
    }
  }
  return text;
}

}  // namespace quarvik::map_host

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

std::string WithConnectTimeout(std::string_view connection) {
  std::string result(connection);
  if (!IsDatabaseConnection(connection)) return result;
  const char* environment = std::getenv("PGCONNECT_TIMEOUT");
  if (environment != nullptr && *environment != '\0') return result;
  for (const Setting& setting : SettingsOf(connection)) {
    if (SameTextIgnoringCase(setting.key, "connect_timeout")) return result;
    // A setting in the string would win over the service's own.
    if (SameTextIgnoringCase(setting.key, "service") &&
        ServiceSetsTimeout(setting.value)) {
      return result;
    }
  }
  const std::string timeout =
      "connect_timeout=" + std::to_string(kConnectTimeoutSeconds);
  const std::string_view body = connection.substr(kPrefix.size());
  if (IsUri(body)) {
    const size_t authority = body.find("://") + 3;
    result += body.find('?', authority) == std::string_view::npos ? '?' : '&';
    result += timeout;
  } else {
    if (!body.empty() && !IsBlank(body.back())) result += ' ';
    result += timeout;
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

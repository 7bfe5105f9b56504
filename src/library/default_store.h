// Where the settings store and the regional settings come from when nobody
// names them: the same rules for the library's own platform and for the
// command-line host.
#ifndef QUARVIK_LIBRARY_DEFAULT_STORE_H_
#define QUARVIK_LIBRARY_DEFAULT_STORE_H_

#include <cstdlib>
#include <string>

namespace quarvik::library {

inline std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// $QUARVIK2005_REGISTRY, else $XDG_CONFIG_HOME/quarvik2005/registry.reg,
// else $HOME/.config/quarvik2005/registry.reg; empty when none of them is
// set.
inline std::string DefaultStorePath() {
  if (std::string path = EnvironmentText("QUARVIK2005_REGISTRY");
      !path.empty()) {
    return path;
  }
  std::string config = EnvironmentText("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::string home = EnvironmentText("HOME");
    if (home.empty()) return {};
    config = home + "/.config";
  }
  return config + "/quarvik2005/registry.reg";
}

// The locale that names the user's regional formats: LC_ALL, else
// LC_NUMERIC, else LANG; empty when none is set.
inline std::string DefaultLocaleName() {
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    if (std::string value = EnvironmentText(name); !value.empty()) {
      return value;
    }
  }
  return {};
}

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_DEFAULT_STORE_H_

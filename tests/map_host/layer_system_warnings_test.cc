// SPDX-License-Identifier: MIT
// The warnings of a layer without a coordinate system, on the host the test
// run names (QUARVIK2005_HOST): the GDAL host, which opens a layer when it
// is first needed, and the QGIS host (its module, loaded as `--host qgis`
// loads it), which opens every layer of the focus map as it loads. Both say
// the same words for the same layers by the same rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "map_host/host_module.h"
#include "map_host/map_session.h"
#include "ogr_fixtures.h"
#include "platform/posix/posix_env.h"
#include "support/temp_dir.h"

namespace quarvik::map_host {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

// The QGIS host's module, started once for the test program as
// quarvik2005 starts it (its code stays loaded), and ended before the
// program's own objects are: QGIS must exit while Qt is whole.
class QgisModule : public ::testing::Environment {
 public:
  static HostModule& Get() {
    static QgisModule* const environment = [] {
      auto* made = new QgisModule;
      ::testing::AddGlobalTestEnvironment(made);  // owns it
      return made;
    }();
    if (!environment->module_) environment->module_ = Start();
    return *environment->module_;
  }

  void TearDown() override { module_.reset(); }

 private:
  static std::unique_ptr<HostModule> Start() {
#ifdef QUARVIK_QGIS_HOST_MODULE
    std::string reason;
    std::unique_ptr<platform::SharedLibrary> library =
        platform::LoadPosixSharedLibrary(QUARVIK_QGIS_HOST_MODULE, &reason);
    if (!library) throw std::runtime_error("cannot load the module: " + reason);
    library->KeepLoaded();
    auto create = reinterpret_cast<CreateHostModuleFn>(
        library->Symbol(kCreateHostModuleSymbol));
    if (create == nullptr) throw std::runtime_error("not a host module");
    std::string why;
    std::unique_ptr<HostModule> made(create(&why));
    if (!made) throw std::runtime_error("QGIS cannot start: " + why);
    return made;
#else
    throw std::runtime_error("built without the QGIS host");
#endif
  }

  std::unique_ptr<HostModule> module_;
};

class LayerSystemWarningsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WritePoints(dir_.Sub("utm.gpkg"), "utm", "EPSG:25832",
                         {{553000, 6204000}});
    testing::WritePoints(dir_.Sub("none.gpkg"), "none", "",
                         {{553000, 6204000}});
    // Warns when it is opened, so its warning shows whether it was.
    dir_.WriteFile("broken.gpkg", "not a GeoPackage");
  }

  std::unique_ptr<MapSession> Load(const std::string& map_members) {
    const std::string json =
        R"({"maps": [{"extent": [0, 0, 10, 10], )" + map_members + "}]}";
    if (!testing::OnQgisHost()) {
      return MapSession::LoadFromText(json, dir_.path().string(), "map.json");
    }
    return QgisModule::Get().LoadFromText(json, dir_.path().string(),
                                          "map.json", {});
  }

  testing::TempDir dir_;
};

// An action warns of the system of the layers it uses only, after it, and
// opens no more layers for that than a quiet run: the map's system is
// named when it is known by then (given, or the first valid layer's among
// those open), not named when only opening more layers would tell, and not
// warned of when no layer has one. The QGIS host has every layer open, so
// it knows the map's system (or that there is none) whenever the GDAL host
// would have to open more layers to tell.
TEST_F(LayerSystemWarningsTest, ActionsWarnOfTheSystemsOfTheLayersTheyUse) {
  const bool every_layer_open = testing::OnQgisHost();
  const std::string kNone =
      "map.json: $.maps[0].layers[0]: layer 'N' has no coordinate system "
      "(its data name none; give it \"srs\"): taken to be in the map's";
  const std::string kUtm = ", EPSG:25832 (ETRS89 / UTM zone 32N)";
  struct Case {
    std::string members;
    std::vector<std::string> used;  // FeaturePoint(name, 1), in turn
    std::vector<std::string> warnings;
    // Where they differ on a host with every layer open.
    std::optional<std::vector<std::string>> every_layer_open_warnings = {};
  } cases[] = {
      {R"("srs": "EPSG:25832", "layers": [{"name": "N", "source": "none.gpkg"},
                                       {"name": "X", "source": "broken.gpkg"}])",
       {"N"},
       {kNone + kUtm}},
      // Only opening X would tell; with X open, no layer has a system.
      {R"("layers": [{"name": "N", "source": "none.gpkg"},
                     {"name": "X", "source": "broken.gpkg"}])",
       {"N"},
       {kNone + " coordinate system"},
       std::vector<std::string>{}},
      // The layers open by the time the warnings are told name the map's.
      {R"("layers": [{"name": "N", "source": "none.gpkg"},
                     {"name": "U", "source": "utm.gpkg"},
                     {"name": "X", "source": "broken.gpkg"}])",
       {"N", "U"},
       {kNone + kUtm}},
      // A layer used twice is warned of once.
      {R"("srs": "EPSG:25832", "layers": [{"name": "N", "source": "none.gpkg"}])",
       {"N", "N"},
       {kNone + kUtm}},
      // Every layer open, none with a system: nothing to say.
      {R"("layers": [{"name": "N", "source": "none.gpkg"}])", {"N"}, {}},
      // A layer with its own system asks for the map's as a quiet run does.
      {R"("layers": [{"name": "U", "source": "utm.gpkg"},
                     {"name": "X", "source": "broken.gpkg"}])",
       {"U"},
       {}},
      // A layer not used is not warned of.
      {R"("srs": "EPSG:25832", "layers": [{"name": "N", "source": "none.gpkg"},
                                       {"name": "U", "source": "utm.gpkg"}])",
       {"U"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    auto session = Load(c.members);
    // Loading tells of no layer's system; the GDAL host opens no layer.
    const std::vector<std::string> load = session->LoadWarnings();
    EXPECT_THAT(load, Each(Not(HasSubstr("coordinate system"))));
    if (!every_layer_open) {
      EXPECT_TRUE(load.empty());
    }
    for (const std::string& name : c.used) session->FeaturePoint(name, 1);
    const std::vector<std::string> taken = session->TakeNewWarnings();
    EXPECT_EQ(taken, every_layer_open && c.every_layer_open_warnings
                         ? *c.every_layer_open_warnings
                         : c.warnings);
    EXPECT_TRUE(session->TakeNewWarnings().empty());
    // `layers` opens every layer and tells every warning.
    const auto& all = session->Warnings();
    EXPECT_THAT(all, IsSupersetOf(taken));
    if (c.members.find("broken.gpkg") != std::string::npos) {
      EXPECT_THAT(all, Contains(HasSubstr(
                           "layer 'X' is not valid: cannot open broken.gpkg")));
    }
  }
}

}  // namespace
}  // namespace quarvik::map_host

// SPDX-License-Identifier: GPL-2.0-or-later
// The main of every QGIS test program: one QgsApplication for the whole
// run, on Qt's offscreen platform unless a display is chosen, with its
// profile, settings and runtime folders in a temporary home that goes at
// the end. Listing the tests starts no QGIS.
#include <gtest/gtest.h>
#include <qgsapplication.h>
#include <qgsproject.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  char home_template[] = "/tmp/quarvik-qgis-test-XXXXXX";
  const char* home = mkdtemp(home_template);
  if (home == nullptr) return 2;
  const std::string home_path = home;
  std::filesystem::create_directories(home_path + "/runtime");
  std::filesystem::permissions(home_path + "/runtime",
                               std::filesystem::perms::owner_all);
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (home_path + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home_path + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home_path + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home_path + "/runtime").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  int result = 1;
  {
    QgsApplication application(argc, argv, true,
                               QString::fromStdString(home_path + "/profiles"));
    QgsApplication::setPrefixPath("/usr", true);
    QgsApplication::initQgis();
    result = RUN_ALL_TESTS();
    // Layers must go before QGIS's providers do.
    QgsProject::instance()->clear();
    QgsApplication::exitQgis();
  }
  std::error_code error;
  std::filesystem::remove_all(home_path, error);
  return result;
}
